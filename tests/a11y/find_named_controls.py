#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Quelvar
"""Looks at the main window the way a screen reader does, through AT-SPI: finds the window of
the process given, then checks that every control a user acts on has a name and that the named
controls of the window are there. Waits for the window until a deadline; exits 0 when every
check holds, 1 with the missing ones listed."""

import argparse
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_TREE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_TOGGLE_BUTTON,
}

CREDIT_LEVELS = [f"{n}{group}" for group in ("心", "钻", "冠", "金冠") for n in range(1, 6)]


def window_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.get_process_id() != pid:
            continue
        for j in range(app.childCount):
            w = app.getChildAtIndex(j)
            if w is not None and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                return w
    return None


class Node:
    """One accessible object as read once: each read is a call into the program."""

    def __init__(self, obj, path):
        self.obj = obj
        self.role = obj.getRole()
        self.name = obj.name or ""
        self.path = f"{path} / {obj.getRoleName()} '{self.name}'" if path else f"{obj.getRoleName()} '{self.name}'"
        self.children = []


def walk(obj, path="", out=None):
    """Every object below obj, read once. The browser pages are the vendor's documents, not
    controls of the window; the walk stops at them."""
    node = Node(obj, path)
    if out is not None:
        out.append(node)
    if node.role not in (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME):
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            if child is not None:
                node.children.append(walk(child, node.path, out))
    return node


def problems(window, tab_caption):
    nodes = []
    walk(window, "", nodes)
    found = ["no name: " + n.path for n in nodes if n.role in INTERACTIVE and not n.name.strip()]

    def named(role, name):
        return [n for n in nodes if n.role == role and n.name == name]

    wanted = [
        (pyatspi.ROLE_TEXT, "关键字"), (pyatspi.ROLE_TEXT, "价格 下限"), (pyatspi.ROLE_TEXT, "价格 上限"),
        (pyatspi.ROLE_COMBO_BOX, "信用 下限"), (pyatspi.ROLE_COMBO_BOX, "信用 上限"),
        (pyatspi.ROLE_PUSH_BUTTON, "搜搜淘宝"), (pyatspi.ROLE_PUSH_BUTTON, "首页"),
        (pyatspi.ROLE_PUSH_BUTTON, "上一页"), (pyatspi.ROLE_PUSH_BUTTON, "下一页"),
        (pyatspi.ROLE_PUSH_BUTTON, "尾页"), (pyatspi.ROLE_CHECK_BOX, "7天退换"),
        (pyatspi.ROLE_TREE, "淘宝网分类"), (pyatspi.ROLE_PAGE_TAB_LIST, "网页标签"),
        (pyatspi.ROLE_PAGE_TAB, tab_caption),
    ]
    found += [f"missing: {pyatspi.role.ROLE_NAMES[role]} '{name}'" for role, name in wanted if not named(role, name)]

    # The current browser tab holds its close box.
    for tab in named(pyatspi.ROLE_PAGE_TAB, tab_caption):
        if not any(c.role == pyatspi.ROLE_PUSH_BUTTON and c.name == "关闭标签" for c in tab.children):
            found.append(f"no close box in tab '{tab_caption}'")

    # The credit lists' items say their level.
    for combo in named(pyatspi.ROLE_COMBO_BOX, "信用 下限") + named(pyatspi.ROLE_COMBO_BOX, "信用 上限"):
        lists = [c for c in combo.children if c.role == pyatspi.ROLE_LIST]
        items = [item.name for item in lists[0].children] if lists else []
        if items != CREDIT_LEVELS:
            found.append(f"credit items of '{combo.name}': {items}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--tab", required=True, help="caption of the current browser tab")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--dump", action="store_true")
    args = parser.parse_args()

    deadline = time.monotonic() + args.timeout
    last = ["the window of process %d never appeared" % args.pid]
    while time.monotonic() < deadline:
        try:
            window = window_of(args.pid)
            if window is not None:
                if args.dump:
                    nodes = []
                    walk(window, "", nodes)
                    print("\n".join(n.path for n in nodes))
                last = problems(window, args.tab)
                if not last:
                    print(f"window '{window.name}' and its named controls found")
                    return 0
        except Exception as error:  # the tree changes while it is read; read it again
            last = [f"{type(error).__name__}: {error}"]
        time.sleep(0.25)
    print("\n".join(last), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

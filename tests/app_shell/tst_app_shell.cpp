// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/about_dlg.h"
#include "app/label_link.h"
#include "browser/system_browser.h"
#include "app/qvr_dlg.h"
#include "browser/browser_setup.h"
#include "browser/tab_strip.h"
#include "build_settings.h"
#include "loopback_server.h"
#include "net/server_settings.h"
#include "net/worker_hub.h"
#include "skin/skin.h"
#include "unknown_server_window.h"
#include "window_test_main.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QScopeGuard>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Window = UnknownServerWindow;

// Both operands of an image comparison go through here, so they share one format without alpha;
// QImage treats images of different formats as unequal even where they look alike.
QImage picture(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A grabbed image is measured in device pixels, while the tests think in widget coordinates. At a
// ratio of 1.5 the logical point (10, 2) reads the image's pixel (15, 3).
QColor pixel(const QImage &image, QPoint logical, qreal dpr)
{
    return image.pixelColor((QPointF(logical) * dpr).toPoint());
}

// A range, not one colour, so that a gradient or a shaded edge still counts. (255, 140, 0) passes;
// the strip's grey (240, 240, 240) fails on green and on blue.
bool isOrange(const QColor &c)
{
    return c.red() > 220 && c.green() > 90 && c.green() < 190 && c.blue() < 90;
}

// Counts device pixels, so the number grows with the display's scale: compare it with zero, not
// with a fixed count.
int countPixels(const QImage &image, const std::function<bool(const QColor &)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Mouse input through the window system path, so that a mouse grab routes it as it would a
// real pointer.
void moveTo(QWidget *w, QPoint pos)
{
    // The event goes to the top-level window, hence the mapping to its coordinates. The position
    // may lie outside the widget, such as x = -30 for a point left of it.
    QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), pos));
}
void press(QWidget *w, Qt::MouseButton b, QPoint pos)
{
    QTest::mousePress(w->window()->windowHandle(), b, {}, w->mapTo(w->window(), pos));
}
void release(QWidget *w, Qt::MouseButton b, QPoint pos)
{
    QTest::mouseRelease(w->window()->windowHandle(), b, {}, w->mapTo(w->window(), pos));
}

} // namespace

// Receives what the program hands to the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order received, duplicates kept, so a link that opens twice for one click shows as a
    // size of 2.
    QList<QUrl> urls;
public Q_SLOTS:
    // Found by name at run time from the string "open" given to setUrlHandler, so renaming it,
    // changing its parameter or making it no slot breaks the tests without a compile error.
    void open(const QUrl &url) { urls.append(url); }
};

// Each test makes the window or dialog it needs. What outlives a test is the application's style
// sheet, the http handler and the list of caught addresses; init() and cleanup() reset these
// around every data row.
class TestAppShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void skinReachesControls_data();
    void skinReachesControls();
    void skinColoursButNotTheTabStrip();
    void unusableSkinLeavesSystemLook_data();
    void unusableSkinLeavesSystemLook();
    void skinAttachesOnce();

    void aboutBoxTexts();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void aboutBoxFromWindowMenu();

    void linkColoursThroughHover();
    void linkClick_data();
    void linkClick();
    void linkKeys_data();
    void linkKeys();
    void linkPressedByScreenReader();
    void linkNoBrowserSaysSo();

private:
    // The desktop services keep a plain pointer to this object while the handler is set, so
    // cleanup() has to unset it before the object goes.
    BrowserCatcher m_browser;
};

void TestAppShell::init()
{
    // Attaching is refused while a skin is in place, so a sheet left over from an earlier row
    // would spoil every test that expects a fresh attach or the system look.
    qApp->setStyleSheet(QString());
    m_browser.urls.clear();
    // Covers the http scheme alone: an address of another scheme would not arrive in m_browser,
    // and the tests that count its entries would fail.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
}

void TestAppShell::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    qApp->setStyleSheet(QString());
}

void TestAppShell::skinReachesControls_data()
{
    QTest::addColumn<ControlId>("id");
    QTest::addColumn<bool>("styled");
    // ControlId::None stands for the window itself, which has no id among its controls.
    QTest::newRow("window") << ControlId::None << true;
    QTest::newRow("Taobao tree") << ControlId::TaobaoTree << true;
    QTest::newRow("search button") << ControlId::TaobaoSearch << true;
    QTest::newRow("pager button") << ControlId::FirstPage << true;
    QTest::newRow("keyword edit") << ControlId::Keyword << true;
    QTest::newRow("location combo") << ControlId::Location << true;
    QTest::newRow("credit combo") << ControlId::CreditFrom << true;
    QTest::newRow("check box") << ControlId::AutoSend << true;
    QTest::newRow("version label") << ControlId::VersionLabel << true;
    QTest::newRow("browser tab strip") << ControlId::BrowserTabs << false;
}

void TestAppShell::skinReachesControls()
{
    QFETCH(ControlId, id);
    QFETCH(bool, styled);
    Window w;
    // init() emptied the sheet, so whatever is here now came with making the window.
    QVERIFY(!qApp->styleSheet().isEmpty());
    QWidget *control = id == ControlId::None ? w.dlg.get() : w.dlg->control(id);
    QVERIFY(control);
    // Style sheet rules take hold when a widget is polished, normally at its first show. This
    // window is not shown, so without the call the attribute would still be unset.
    control->ensurePolished();
    // Set by the style sheet engine on every widget that one of the sheet's rules changes.
    QCOMPARE(control->testAttribute(Qt::WA_StyleSheetTarget), styled);
}

void TestAppShell::skinColoursButNotTheTabStrip()
{
    Window w;
    QVERIFY(w.showSettled());
    CWebTabCtrl *strip = w.dlg->control<CWebTabCtrl>(ControlId::BrowserTabs);
    auto *search = w.dlg->control<QPushButton>(ControlId::TaobaoSearch);
    const qreal dpr = w.dlg->devicePixelRatioF();

    // Skinned: the search button is orange, the window's background a light blue.
    const QPoint besideText(search->width() / 2, 2); // inside the frame, above the caption
    const QImage button = picture(search);
    QVERIFY2(isOrange(pixel(button, besideText, dpr)), qPrintable(pixel(button, besideText, dpr).name()));
    const QImage window = picture(w.dlg.get());
    const QColor background = pixel(window, {230, 608}, dpr); // below the trees, between the link and the pager
    // Blue must lead red by more than 12, which rules out plain greys: (240, 240, 240) fails,
    // while (220, 235, 250) passes with a lightness of 235.
    QVERIFY2(background.blue() > background.red() + 12 && background.lightness() > 200, qPrintable(background.name()));

    // The strip paints its own background, skin or not.
    const QImage skinnedStrip = picture(strip);
    const QPoint inPageArea(strip->width() / 2, strip->height() - 4);
    QCOMPARE(pixel(skinnedStrip, inPageArea, dpr), QColor(240, 240, 240));

    // Without the skin the rest of the window changes, the strip not by one pixel.
    qApp->setStyleSheet(QString());
    QVERIFY(!isOrange(pixel(picture(search), besideText, dpr)));
    // picture() paints the strip anew, so this compares two separate paintings, one under the skin
    // and one without it, over the whole widget.
    QCOMPARE(picture(strip), skinnedStrip);
}

void TestAppShell::unusableSkinLeavesSystemLook_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("missing") << QStringLiteral(":/res/no-such-skin.qss");
    QTest::newRow("broken") << QStringLiteral(":/test/broken.qss");
    QTest::newRow("nothing but a comment") << QStringLiteral(":/test/empty.qss");
}

// Qt prints a warning of its own when an application style sheet does not parse. The broken
// resource therefore has to be turned down before it is set, or the warning fails the test.
void TestAppShell::unusableSkinLeavesSystemLook()
{
    QFETCH(QString, resource);
    // Silently: not even a warning on the console.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!AttachSkinResource(resource));
    QVERIFY(qApp->styleSheet().isEmpty());
    // Made after the refused attach, so that any rule that had slipped through would mark it when
    // it is polished.
    QPushButton button(QStringLiteral("x"));
    button.ensurePolished();
    QVERIFY(!button.testAttribute(Qt::WA_StyleSheetTarget));
}

void TestAppShell::skinAttachesOnce()
{
    QVERIFY(AttachSkinResource(QStringLiteral(":/res/skin.qss")));
    const QString attached = qApp->styleSheet();
    QVERIFY(!attached.isEmpty());
    // False is also the answer for an unusable resource, so the result alone does not show that
    // the first skin survived; the comparison with the saved sheet does.
    QVERIFY(!AttachSkinResource(QStringLiteral(":/res/skin.qss")));
    QCOMPARE(qApp->styleSheet(), attached);
}

void TestAppShell::aboutBoxTexts()
{
    CAboutDlg about;
    QCOMPARE(about.windowTitle(), QString::fromUtf16(u"关于"));
    // The labels carry no accessor and are looked up by object name; the numbers are names here,
    // and renaming a label makes the lookup return null.
    auto *name = about.findChild<QLabel *>(QStringLiteral("1032"));
    QVERIFY(name);
    // The version is spelled out, not built from kProgramVersion, so a new version number needs a
    // change here as well.
    QCOMPARE(name->text(), QString::fromUtf16(u"Quelvar网购助手 V1.0.2"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    auto *maker = about.findChild<QLabel *>(QStringLiteral("1031"));
    QVERIFY(maker);
    QVERIFY(!maker->text().trimmed().isEmpty());
    QCOMPARE(about.closeButton()->text(), QString::fromUtf16(u"关闭"));
    // The default button is what lets Enter close the box, which aboutBoxCloses() relies on.
    QVERIFY(about.closeButton()->isDefault());
    auto *icon = about.findChild<QLabel *>(QStringLiteral("icon"));
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());
    // Its size never changes.
    QCOMPARE(about.minimumSize(), about.maximumSize());
}

void TestAppShell::aboutBoxCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("close button") << QStringLiteral("button") << int(QDialog::Accepted);
    QTest::newRow("Enter") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
    // Closing a QDialog by its window frame counts as rejecting it, so this row shares its result
    // with Escape.
    QTest::newRow("close box") << QStringLiteral("closebox") << int(QDialog::Rejected);
}

void TestAppShell::aboutBoxCloses()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // Over the main window, whose own rule drops Escape: the about box still takes it.
    Window w;
    QVERIFY(w.showSettled());
    CAboutDlg about(w.dlg.get());
    // Connected before the box is shown, so no closing can go uncounted.
    QSignalSpy finished(&about, &QDialog::finished);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // With no focused child inside the box, the key goes to the box itself.
    QWidget *focus = about.focusWidget() ? about.focusWidget() : &about;
    if (how == QStringLiteral("button"))
        QTest::mouseClick(about.closeButton(), Qt::LeftButton);
    else if (how == QStringLiteral("enter"))
        QTest::keyClick(focus, Qt::Key_Return);
    else if (how == QStringLiteral("escape"))
        QTest::keyClick(focus, Qt::Key_Escape);
    else
        about.close();
    // Exactly one: a key handled by both the focused widget and the dialog must not finish it
    // twice.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!about.isVisible());
    QVERIFY(w.dlg->isVisible());
}

void TestAppShell::aboutBoxFromWindowMenu()
{
    Window w;
    QVERIFY(w.showSettled());
    // The menu owns the action triggered below, so it has to live until trigger() has returned.
    std::unique_ptr<QMenu> menu = w.dlg->CreateWindowMenu();
    QAction *about = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->text() == QString::fromUtf16(u"关于(&A)"))
            about = a;
    }
    QVERIFY(about);

    // The about box runs modally; look at it from inside its own loop, then close it.
    QString seenTitle;
    bool seenModal = false;
    // trigger() blocks while the box is open, so the checks run from a timer inside the box's own
    // event loop. If no box opens, trigger() returns with seenModal still false and the test fails
    // below.
    QTimer look;
    look.setInterval(10);
    look.callOnTimeout(&look, [&] {
        auto *box = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Both values are copied out before Escape is sent, because the box may be gone once its
        // loop has ended.
        seenModal = box->isModal();
        seenTitle = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    look.start();
    about->trigger(); // returns when the box has closed
    look.stop();
    QVERIFY(seenModal);
    QCOMPARE(seenTitle, QString::fromUtf16(u"关于"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.dlg->isVisible());
}

void TestAppShell::linkColoursThroughHover()
{
    Window w;
    QVERIFY(w.showSettled());
    auto *link = w.dlg->control<CLabelLink>(ControlId::VendorLink);
    QCOMPARE(link->textColor(), QColor(255, 0, 0));
    QCOMPARE(link->textBkColor(), QColor(240, 240, 240));
    QVERIFY(link->isLinkActive());
    QVERIFY(!link->isHovered());

    // The reference picture: hovering changes the cursor and the mouse grab, but later grabs must
    // equal this one pixel for pixel.
    const QImage idle = picture(link);
    // Red characters on their own background, under the skin as without it.
    QVERIFY(countPixels(idle, [](const QColor &c) { return c.red() > 230 && c.green() < 60 && c.blue() < 60; }) > 0);
    QVERIFY(countPixels(idle, [](const QColor &c) { return c == QColor(240, 240, 240); }) > 0);
    // Right of the characters, the button face as it was when the label was made.
    if (link->fontMetrics().horizontalAdvance(link->text()) + 3 < link->width()) {
        // The rightmost column is tested, and just where the text leaves room for it; a label
        // filled by its characters has no such area.
        QCOMPARE(pixel(idle, {link->width() - 1, link->height() / 2}, link->devicePixelRatioF()),
                 QApplication::palette().color(QPalette::Button));
    }

    const QPoint inside(4, link->height() / 2);
    moveTo(link, inside);
    QVERIFY(link->isHovered());
    QCOMPARE(QWidget::mouseGrabber(), link);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(picture(link), idle);

    moveTo(link, inside + QPoint(10, 0)); // still over it: still hovered
    QVERIFY(link->isHovered());
    QCOMPARE(QWidget::mouseGrabber(), link);

    // The label holds the mouse, so the first move off it still reaches it and ends the hover.
    moveTo(link, QPoint(link->width() + 40, link->height() / 2));
    QVERIFY(!link->isHovered());
    // The grab must end with the hover, or clicks meant for other controls would keep going to the
    // label.
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QVERIFY(link->cursor().shape() != Qt::PointingHandCursor);
    QCOMPARE(picture(link), idle);

    moveTo(link, inside); // and hovered again on the way back
    QVERIFY(link->isHovered());
    QCOMPARE(QWidget::mouseGrabber(), link);
    moveTo(link, QPoint(-30, link->height() / 2));
    QVERIFY(!link->isHovered());
}

void TestAppShell::linkClick_data()
{
    QTest::addColumn<bool>("linkOn");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("releaseOutside");
    QTest::addColumn<int>("opened");
    QTest::newRow("click") << true << int(Qt::LeftButton) << false << 1;
    // Turning the link behaviour off takes away the hover, not the click: the address still opens.
    QTest::newRow("click with the link behaviour off") << false << int(Qt::LeftButton) << false << 1;
    QTest::newRow("press on it, release off it") << true << int(Qt::LeftButton) << true << 0;
    QTest::newRow("right button") << true << int(Qt::RightButton) << false << 0;
}

void TestAppShell::linkClick()
{
    QFETCH(bool, linkOn);
    QFETCH(int, button);
    QFETCH(bool, releaseOutside);
    QFETCH(int, opened);
    Window w;
    QVERIFY(w.showSettled());
    auto *link = w.dlg->control<CLabelLink>(ControlId::VendorLink);
    // Set before the pointer arrives, since the move onto the label is what starts the hover.
    link->SetLink(linkOn);
    const QPoint inside(6, link->height() / 2);
    const auto b = static_cast<Qt::MouseButton>(button);
    moveTo(link, QPoint(-20, inside.y())); // from off the label: an unmoved pointer reports nothing
    moveTo(link, inside);
    QCOMPARE(link->isHovered(), linkOn);
    press(link, b, inside);
    // The label took the press, so it receives this release too, even 50 pixels beyond its right
    // edge, and has to judge by the position that it is no click.
    release(link, b, releaseOutside ? QPoint(link->width() + 50, inside.y()) : inside);
    // Handed over at once, the window goes on.
    QCOMPARE(m_browser.urls.size(), opened);
    if (opened)
        QCOMPARE(m_browser.urls.first(), QUrl(QStringLiteral(QUELVAR_VENDOR_SITE_URL)));
    QVERIFY(w.dlg->isVisible());
}

void TestAppShell::linkKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("opened");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    // Keypad Enter is a key code of its own, and real presses carry the keypad modifier, so a
    // handler that knows just Return would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void TestAppShell::linkKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, opened);
    Window w;
    QVERIFY(w.showSettled());
    auto *link = w.dlg->control<CLabelLink>(ControlId::VendorLink);
    // A bit test, because wider policies such as Qt::StrongFocus contain Qt::TabFocus.
    QVERIFY(link->focusPolicy() & Qt::TabFocus);
    link->setFocus(Qt::TabFocusReason);
    // Return pressed elsewhere in the window triggers the search button, so a Return the label
    // failed to consume would be counted here.
    QSignalSpy searched(w.dlg->control<QPushButton>(ControlId::TaobaoSearch), &QPushButton::clicked);
    // Sent to the label, as to the focus; what it leaves goes on to the window.
    QTest::keyClick(link, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QCOMPARE(m_browser.urls.size(), opened);
    if (opened)
        QCOMPARE(m_browser.urls.first(), QUrl(QStringLiteral(QUELVAR_VENDOR_SITE_URL)));
    // The key that opens the link does not also search.
    QCOMPARE(searched.count(), 0);
    QVERIFY(w.dlg->isVisible());
    QVERIFY(w.dlg->windowTitle() != SystemBrowserFailedText());
}

void TestAppShell::linkNoBrowserSaysSo()
{
    Window w;
    QVERIFY(w.showSettled());
    QList<QUrl> handed;
    const SystemBrowserOpener before = SetSystemBrowserOpener([&handed](const QUrl &url) {
        handed << url;
        return false; // a desktop without a browser
    });
    // Runs on an early exit from a failed check too, and, being declared after handed, before that
    // list is destroyed; the opener's reference to it therefore never dangles.
    const auto restore = qScopeGuard([before] { SetSystemBrowserOpener(before); });
    auto *link = w.dlg->control<CLabelLink>(ControlId::VendorLink);
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(handed, QList<QUrl> {QUrl(QStringLiteral(QUELVAR_VENDOR_SITE_URL))});
    // A failed opening is reported in the window's title, with no dialog that would block the
    // test.
    QCOMPARE(w.dlg->windowTitle(), SystemBrowserFailedText());
    QVERIFY(w.dlg->isVisible());
}

void TestAppShell::linkPressedByScreenReader()
{
    Window w;
    QVERIFY(w.showSettled());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w.dlg->control(ControlId::VendorLink));
    QVERIFY(node);
    QCOMPARE(node->role(), QAccessible::Link);
    QCOMPARE(node->text(QAccessible::Name), QString::fromUtf16(u"Quelvar导航"));
    QCOMPARE(node->text(QAccessible::Value), QStringLiteral(QUELVAR_VENDOR_SITE_URL));
    QVERIFY(node->state().focusable);
    QVERIFY(node->state().linked);
    QAccessibleActionInterface *actions = node->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // No pointer and no focus are involved: the press goes straight to the label's accessible
    // action and must end in the same single opening as a click.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_browser.urls, QList<QUrl> {QUrl(QStringLiteral(QUELVAR_VENDOR_SITE_URL))});
}

int main(int argc, char **argv)
{
    return RunWindowTest<TestAppShell>(argc, argv);
}

#include "tst_app_shell.moc"

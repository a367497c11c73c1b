// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "app/window_accessibility.h"

#include "app/accessible_names.h"
#include "app/control_catalog.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

namespace {
void nameCreditItems(QAbstractItemModel *model, int first, int last)
{
    for (int row = first; row <= last; ++row)
        model->setData(model->index(row, 0), CreditLevelText(row), Qt::AccessibleTextRole);
}
} // namespace

void NameWindowControls(const std::function<QWidget *(ControlId)> &control)
{
    for (const ControlSpec &entry : MainWindowControls()) {
        QWidget *w = entry.id != ControlId::None ? control(entry.id) : nullptr;
        if (!w)
            continue;
        const QString name = AccessibleControlName(entry.id);
        if (!name.isEmpty())
            w->setAccessibleName(name);
        // The trees' header is hidden, but a screen reader reads its one column's title.
        if (auto *tree = qobject_cast<QTreeWidget *>(w))
            tree->setHeaderLabel(name);
        auto *combo = qobject_cast<QComboBox *>(w);
        if (!combo)
            continue;
        // The drop-down list is a widget of its own and is announced when it opens.
        combo->view()->setAccessibleName(name);
        if (combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        if (entry.kind != ControlKind::ComboEx)
            continue;
        // The items show only their picture; their text stays empty because the search reads
        // the selection index, and the screen reader reads this role instead.
        QAbstractItemModel *model = combo->model();
        nameCreditItems(model, 0, model->rowCount() - 1);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, combo,
                         [model](const QModelIndex &parent, int first, int last) {
                             if (!parent.isValid())
                                 nameCreditItems(model, first, last);
                         });
    }
}

void ApplyTemplateTabOrder(const std::function<QWidget *(ControlId)> &control)
{
    QWidget *previous = nullptr;
    for (const ControlSpec &entry : MainWindowControls()) {
        QWidget *w = entry.id != ControlId::None ? control(entry.id) : nullptr;
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

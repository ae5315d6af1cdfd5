#include "dataui/Pages.h"

#include <QTabWidget>

namespace rw {

void showPages(QTabWidget* pages, QWidget* current, const QList<QWidget*>& others)
{
    // The new page is shown first, so the control never falls on a page being hidden.
    const int front = pages->indexOf(current);
    pages->setTabVisible(front, true);
    pages->setTabEnabled(front, true);
    pages->setCurrentIndex(front);
    for (int i = 0; i < pages->count(); ++i) {
        if (i == front)
            continue;
        const bool shown = others.contains(pages->widget(i));
        pages->setTabVisible(i, shown);
        pages->setTabEnabled(i, shown);
    }
}

} // namespace rw

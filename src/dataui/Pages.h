#pragma once
// Every page control of the program shows its pages through this one helper: the pages
// a state shows have their tabs shown and enabled; every other page is hidden and
// disabled, so that no key (Ctrl+Tab, a mnemonic) and no accessibility action reaches
// a page the state does not show.
#include <QList>

class QTabWidget;
class QWidget;

namespace rw {

// Shows `current` in front and the `others` beside it; hides and disables the rest.
void showPages(QTabWidget* pages, QWidget* current, const QList<QWidget*>& others = {});

} // namespace rw

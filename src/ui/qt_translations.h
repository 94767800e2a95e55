#pragma once
// Qt's own texts in Chinese: the buttons and labels of the file dialog, the
// edit boxes' context menus and the like.

#include <memory>

class QTranslator;

namespace kelvane {

// Qt's Chinese translation (qtbase_zh_CN.qm) from the folder "translations"
// beside the executable, else from Qt's own translations folder; null when
// neither holds it. The caller installs it on the application.
std::unique_ptr<QTranslator> load_qt_translations();

}  // namespace kelvane

#include "ui/window_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace kelvane {

void apply_window_theme() {
    // setStyle takes ownership; without the style the platform's own stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
}

}  // namespace kelvane

#include "ui/window_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace kelvane {

void apply_window_theme() {
    // setStyle takes ownership; without the style the platform's own stays.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    // Group box titles sit on the frame's top line, at its left.
    qApp->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0 2px; }"));
}

}  // namespace kelvane

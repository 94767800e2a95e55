#include "ui/main_window.h"

#include <limits>
#include <utility>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QWindow>

#include "engine/buffered_window.h"
#include "engine/replace_command.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/shell_open.h"
#include "platform/status_bar.h"
#include "platform/work_list.h"
#include "text/text_ops.h"
#include "ui/edit_box_text.h"
#include "ui/instructions.h"
#include "ui/multi_line_edit.h"
#include "ui/window_messages.h"
#include "ui/window_theme.h"

namespace kelvane {
namespace {

constexpr int kClientWidth = 644;
constexpr int kClientHeight = 473;

template <typename Control>
Control* place(Control* control, const QString& name, int left, int top, int width, int height) {
    control->setObjectName(name);
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* make_button(QWidget* parent, const QString& name, const QString& label, int left,
                         int top, int width, int height) {
    return place(new QPushButton(label, parent), name, left, top, width, height);
}

QRadioButton* make_radio(QWidget* parent, const QString& name, const QString& label, int left,
                         int top, int width, int height) {
    return place(new QRadioButton(label, parent), name, left, top, width, height);
}

MultiLineEdit* make_edit(QWidget* parent, const QString& name, const Text& start_text, int left,
                         int top, int width, int height) {
    MultiLineEdit* box = place(new MultiLineEdit(parent), name, left, top, width, height);
    set_edit_box_text(*box, start_text);
    return box;
}

bool is_close_key(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

// What the user does with mouse, keyboard, pen, touch or drag and drop.
bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Marks a run and filters the application's input while it lasts.
class RunScope {
public:
    RunScope(QObject& filter, bool& active) : filter_(filter), active_(active) {
        active_ = true;
        QCoreApplication::instance()->installEventFilter(&filter_);
    }
    ~RunScope() {
        QCoreApplication::instance()->removeEventFilter(&filter_);
        active_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    QObject& filter_;
    bool& active_;
};

void centre_on_screen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

}  // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      picture_sizes_(services.picture_sizes),
      preview_folder_(services.preview_folder ? *services.preview_folder : run_directory()),
      preview_fallback_folder_(services.preview_fallback_folder ? *services.preview_fallback_folder
                                                                : user_cache_directory()),
      open_file_(services.open_file ? std::move(services.open_file)
                                     : std::function<void(const Text&)>(shell_open)),
      clipboard_writer_(services.set_clipboard_text
                            ? std::move(services.set_clipboard_text)
                            : std::function<bool(const Text&)>(kelvane::set_clipboard_text)),
      chooser_(services.choose_file
                   ? std::move(services.choose_file)
                   : FilePicker([this](const Text& current) { return open_file_dialog(this, current); })) {
    setObjectName(QStringLiteral("窗口"));
    setWindowTitle(QStringLiteral("Kelvane"));
    setFixedSize(kClientWidth, kClientHeight);
    create_controls();
    connect_commands();
    centre_on_screen(*this);
    apply_window_theme();
}

MainWindow::~MainWindow() = default;

void MainWindow::create_controls() {
    code_group_ = place(new QGroupBox(QStringLiteral("切片代码"), this), QStringLiteral("分组框1"),
                        10, 8, 624, 208);
    code_box_ = make_edit(code_group_, QStringLiteral("编辑框1"), Text(), 12, 19, 600, 173);
    smart_instructions_ = make_edit(code_group_, QStringLiteral("编辑框_按智能说明"),
                                    smart_instructions(), 254, 24, 104, 80);
    smart_instructions_->hide();
    picture_box_ = place(new QLabel(code_group_), QStringLiteral("图片框1"), 406, 32, 120, 88);
    picture_box_->hide();
    path_box_ = place(new QLineEdit(code_group_), QStringLiteral("编辑框_路径"), 286, 152, 280, 24);
    path_box_->setMaxLength(std::numeric_limits<int>::max());
    path_box_->hide();
    work_list_ = place(new QTreeWidget(code_group_), QStringLiteral("超级列表框1"), 54, 32, 168, 144);
    work_list_->setColumnCount(1);
    work_list_->setHeaderLabels({QStringLiteral("内容")});
    work_list_->header()->setStretchLastSection(false);
    work_list_->setColumnWidth(0, 100);
    work_list_->setRootIsDecorated(false);
    work_list_->hide();

    command_group_ = place(new QGroupBox(this), QStringLiteral("分组框2"), 10, 219, 624, 64);
    clear_button_ = make_button(command_group_, QStringLiteral("按钮1"), QStringLiteral("清空 ↑"),
                                14, 18, 56, 32);
    copy_button_ = make_button(command_group_, QStringLiteral("按钮3"), QStringLiteral("复制 ↑"),
                               86, 19, 56, 32);
    smart_radio_ = make_radio(command_group_, QStringLiteral("单选框1"), QStringLiteral("按智能"),
                              178, 27, 56, 24);
    smart_radio_->setChecked(true);
    choose_button_ = make_button(command_group_, QStringLiteral("超级按钮1"),
                                 QStringLiteral("选择图片路径"), 250, 22, 84, 32);
    sequence_radio_ = make_radio(command_group_, QStringLiteral("单选框2"), QStringLiteral("按序号"),
                                 362, 27, 56, 24);
    replace_button_ = make_button(command_group_, QStringLiteral("按钮2"),
                                  QStringLiteral("替换并复制"), 456, 19, 80, 32);
    QFont bold = replace_button_->font();
    bold.setBold(true);
    bold.setPixelSize(12);
    replace_button_->setFont(bold);
    replace_button_->setEnabled(false);
    preview_button_ = make_button(command_group_, QStringLiteral("按钮4"), QStringLiteral("预览"),
                                  553, 19, 56, 32);
    auto* modes = new QButtonGroup(command_group_);
    modes->setExclusive(true);
    modes->addButton(smart_radio_);
    modes->addButton(sequence_radio_);

    links_group_ = place(new QGroupBox(QStringLiteral("已上传的图片链接"), this),
                         QStringLiteral("分组框3"), 10, 288, 624, 157);
    links_box_ = make_edit(links_group_, QStringLiteral("编辑框2"), smart_instructions(), 11, 18,
                           600, 126);

    sequence_instructions_ = make_edit(this, QStringLiteral("编辑框_按序号说明"),
                                       sequence_instructions(), 112, 72, 104, 80);
    sequence_instructions_->hide();

    status_bar_ = place(new StatusBar(20, {50, 600}, this), QStringLiteral("状态条1"), 0, 453,
                        kClientWidth, 20);
    status_bar_->set_text(0, status_hint());
    status_bar_->set_text(1, message_start());
}

void MainWindow::connect_commands() {
    connect(clear_button_, &QPushButton::clicked, this, [this] { clear_code(); });
    connect(copy_button_, &QPushButton::clicked, this, [this] { copy_code(); });
    connect(preview_button_, &QPushButton::clicked, this, [this] { preview_code(); });
    connect(choose_button_, &QPushButton::clicked, this, [this] { choose_picture_path(); });
    // clicked comes after the click has checked the button, and also when it was checked already.
    connect(sequence_radio_, &QRadioButton::clicked, this, [this] { select_sequence_mode(); });
    connect(smart_radio_, &QRadioButton::clicked, this, [this] { select_smart_mode(); });
    connect(replace_button_, &QPushButton::clicked, this, [this] { replace_and_copy(); });
    links_box_->on_double_click([this] { clear_links(); });
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (is_close_key(*event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (run_active_) {
        // The run ends early without its last writes; the window closes after it.
        close_after_run_ = true;
        picture_sizes_.stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!run_active_ || !is_user_input(event->type())) return QWidget::eventFilter(watched, event);
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const bool ours = (widget != nullptr && widget->window() == this) ||
                      (windowHandle() != nullptr && watched == static_cast<QObject*>(windowHandle()));
    if (!ours) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && is_close_key(*static_cast<const QKeyEvent*>(event))) close();
    return true;
}

// Commands ------------------------------------------------------------------

void MainWindow::clear_code() {
    set_text(EditBox::编辑框1, Text());
    set_status_text(1, message_code_cleared());
}

void MainWindow::copy_code() {
    set_clipboard_text(text(EditBox::编辑框1));
    set_status_text(1, message_code_copied());
}

void MainWindow::preview_code() {
    // "/" is the separator of native paths here; the folder has no trailing one.
    const Bytes page = to_bytes(text(EditBox::编辑框1));
    Text target = concat_text({preview_folder_, "/yl.html"});
    if (!write_file(target, page) && make_directories(preview_fallback_folder_)) {
        // The program's folder is read-only once installed: use the user's cache.
        const Text fallback = concat_text({preview_fallback_folder_, "/yl.html"});
        if (write_file(fallback, page)) target = fallback;
    }
    open_file_(target);
    set_status_text(1, message_preview_opened());
}

void MainWindow::choose_picture_path() {
    chooser_.choose_file();
    // After Cancel the chooser still holds the last OK's path, so that is written again.
    write_picture_path(chooser_.file_name());
    if (compare_text(text(EditBox::编辑框_路径), Text()) == 0) {
        set_status_text(1, message_no_picture_path());
    } else {
        set_status_text(1, message_picture_path_found());
    }
}

void MainWindow::select_sequence_mode() {
    if (sequence_radio_->isChecked()) {
        choose_button_->setEnabled(false);
        set_text(EditBox::编辑框2, edit_box_text(*sequence_instructions_));
        replace_button_->setEnabled(true);
    } else {
        choose_button_->setEnabled(true);
    }
    set_status_text(1, message_sequence_mode());
}

void MainWindow::select_smart_mode() {
    if (smart_radio_->isChecked()) {
        set_text(EditBox::编辑框2, edit_box_text(*smart_instructions_));
        choose_button_->setEnabled(true);
        write_picture_path(Text());
    } else {
        choose_button_->setEnabled(false);
    }
    set_status_text(1, message_smart_mode());
}

void MainWindow::path_changed() {
    if (!smart_radio_->isChecked()) return;
    replace_button_->setEnabled(compare_text(text(EditBox::编辑框_路径), Text()) != 0);
}

void MainWindow::clear_links() { set_text(EditBox::编辑框2, Text()); }

void MainWindow::replace_and_copy() {
    if (run_active_) return;
    {
        RunScope run(*this, run_active_);
        picture_sizes_.restart();
        // The edit boxes take the run's texts once, when it ends.
        BufferedWindow buffered(*this);
        kelvane::replace_and_copy(buffered, picture_sizes_);
    }
    if (std::exchange(close_after_run_, false)) close();
}

void MainWindow::write_picture_path(const Text& path) {
    set_line_box_text(*path_box_, path);
    path_changed();
}

// Window ----------------------------------------------------------------------

Text MainWindow::text(EditBox box) const {
    switch (box) {
        case EditBox::编辑框1:
            return edit_box_text(*code_box_);
        case EditBox::编辑框2:
            return edit_box_text(*links_box_);
        case EditBox::编辑框_路径:
            return line_box_text(*path_box_);
    }
    return Text();
}

void MainWindow::set_text(EditBox box, const Text& text) {
    switch (box) {
        case EditBox::编辑框1:
            set_edit_box_text(*code_box_, text);
            return;
        case EditBox::编辑框2:
            set_edit_box_text(*links_box_, text);
            return;
        case EditBox::编辑框_路径:
            write_picture_path(text);
            return;
    }
}

bool MainWindow::is_checked(RadioButton button) const {
    switch (button) {
        case RadioButton::单选框1:
            return smart_radio_->isChecked();
        case RadioButton::单选框2:
            return sequence_radio_->isChecked();
    }
    return false;
}

void MainWindow::list_clear() { kelvane::list_clear(*work_list_); }

std::int32_t MainWindow::list_append() { return kelvane::list_append(*work_list_); }

void MainWindow::list_set_text(std::int32_t index, std::int32_t column, const Text& text) {
    kelvane::list_set_text(*work_list_, index, column, text);
}

Text MainWindow::list_get_text(std::int32_t index, std::int32_t column) const {
    return kelvane::list_get_text(*work_list_, index, column);
}

std::int32_t MainWindow::list_count() const { return kelvane::list_count(*work_list_); }

void MainWindow::set_status_text(std::int32_t pane, const Text& text) {
    status_bar_->set_text(pane, text);
}

bool MainWindow::set_clipboard_text(const Text& text) { return clipboard_writer_(text); }

}  // namespace kelvane

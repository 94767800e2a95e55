#include "ui/main_window.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "engine/messages.h"
#include "engine/check_page.h"
#include "engine/local_names.h"
#include "engine/picture_refs.h"
#include "engine/replace_command.h"
#include "engine/smart_mode.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/qt_text.h"
#include "platform/shell_open.h"
#include "platform/users_folder.h"
#include "text/text_ops.h"
#include "ui/check_page_file.h"
#include "ui/edit_box_text.h"
#include "ui/file_drops.h"
#include "ui/instructions.h"
#include "ui/multi_line_edit.h"
#include "ui/page_files.h"
#include "ui/preview_page.h"
#include "ui/replace_run.h"
#include "ui/status_bar.h"
#include "ui/window_messages.h"

namespace kelvane {
namespace {

constexpr int kClientWidth = 644;
constexpr int kClientHeight = 473;
constexpr int kMessagePane = 1;
// A second Esc within this closes a window whose boxes hold work.
constexpr std::chrono::seconds kSecondEscapeWithin(3);
// Pane 1's tooltip gives this many lines of a result's details, then how many there are.
constexpr std::size_t kToolTipDetailLines = 8;

template <typename Control>
Control* place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& label, int left, int top, int width,
                         int height) {
    return place(new QPushButton(label, parent), name, left, top, width, height);
}

QRadioButton* make_radio(QWidget* parent, const char* name, const QString& label, int left, int top, int width,
                         int height) {
    return place(new QRadioButton(label, parent), name, left, top, width, height);
}

MultiLineEdit* make_edit(QWidget* parent, const char* name, const Text& start_text, int left, int top, int width,
                         int height) {
    MultiLineEdit* box = place(new MultiLineEdit(parent), name, left, top, width, height);
    set_edit_box_text(*box, start_text);
    return box;
}

bool is_close_key(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

bool is_check_page_key(const QKeyEvent& event) {
    return event.key() == Qt::Key_F2 && event.modifiers() == Qt::NoModifier;
}

void centre_on_screen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

// The instructions as the link box shows them while it is empty.
QString placeholder(const Text& instructions) {
    return to_qstring(instructions).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

Text default_preview_folder() {
    const Text folder = run_directory();
    return is_users_own_folder(folder) ? folder : Text();
}

// `message`, then `details` (lines joined by "\r\n"): the first
// kToolTipDetailLines of them, and how many there are when that is not all.
Text tool_tip(const Text& message, const Text& details, bool check_page) {
    if (details.empty()) return message;
    TextArray lines = split_text(details, Text("\r\n"), std::nullopt);
    const std::size_t total = lines.size();
    if (total > kToolTipDetailLines) {
        lines.resize(kToolTipDetailLines);
        lines.push_back(tool_tip_more_lines(total, check_page));
    }
    Text tip = message;
    for (const Text& line : lines) tip = concat_text({tip, "\r\n", line});
    return tip;
}

// Writes a box only when its text changes, so an unchanged box keeps its
// cursor, scroll position and undo history.
void update_edit_box(QPlainTextEdit& box, const Text& text) {
    if (edit_box_text(box) != text) set_edit_box_text(box, text);
}

}  // namespace

MainWindow::MainWindow(WindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      preview_folder_(services.preview_folder ? *services.preview_folder : default_preview_folder()),
      preview_fallback_folder_(services.preview_fallback_folder ? *services.preview_fallback_folder
                                                                : user_cache_directory()),
      open_file_(services.open_file ? std::move(services.open_file) : std::function<bool(const Text&)>(shell_open)),
      clipboard_writer_(services.set_clipboard_text ? std::move(services.set_clipboard_text)
                                                    : std::function<bool(const Text&)>(kelvane::set_clipboard_text)),
      chooser_(services.choose_file
                   ? std::move(services.choose_file)
                   : FilePicker([this](const Text& current) { return open_file_dialog(this, current); })),
      run_(new ReplaceRun(services.picture_probe, this)),
      now_(services.now ? std::move(services.now)
                       : std::function<std::chrono::steady_clock::time_point()>(std::chrono::steady_clock::now)),
      clipboard_lost_on_exit_(services.clipboard_lost_on_exit ? std::move(services.clipboard_lost_on_exit)
                                                              : std::function<bool()>(kelvane::clipboard_lost_on_exit)),
      note_timer_(new QTimer(this)) {
    note_timer_->setSingleShot(true);
    note_timer_->setInterval(services.note_time);
    connect(note_timer_, &QTimer::timeout, this, [this] { status_bar_->set_text(kMessagePane, message_); });
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Kelvane"));
    setFixedSize(kClientWidth, kClientHeight);
    create_controls();
    connect_commands();
    update_controls();
    centre_on_screen(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::create_controls() {
    code_group_ = place(new QGroupBox(QStringLiteral("切片代码"), this), "codeGroup", 10, 8, 624, 208);
    code_box_ = make_edit(code_group_, "codeBox", Text(), 12, 19, 600, 173);

    command_group_ = place(new QGroupBox(this), "commandGroup", 10, 219, 624, 64);
    clear_button_ = make_button(command_group_, "clearCodeButton", QStringLiteral("清空 ↑"), 14, 18, 56, 32);
    copy_button_ = make_button(command_group_, "copyCodeButton", QStringLiteral("复制 ↑"), 86, 19, 56, 32);
    smart_mode_button_ = make_radio(command_group_, "smartMode", QStringLiteral("按智能"), 178, 27, 56, 24);
    smart_mode_button_->setChecked(true);
    choose_button_ =
        make_button(command_group_, "choosePictureButton", QStringLiteral("选择图片路径"), 250, 22, 84, 32);
    sequence_mode_button_ = make_radio(command_group_, "sequenceMode", QStringLiteral("按序号"), 362, 27, 56, 24);
    replace_button_ = make_button(command_group_, "replaceButton", QStringLiteral("替换并复制"), 456, 19, 80, 32);
    QFont bold = replace_button_->font();
    bold.setBold(true);
    bold.setPixelSize(12);
    replace_button_->setFont(bold);
    preview_button_ = make_button(command_group_, "previewButton", QStringLiteral("预览"), 553, 19, 56, 32);
    auto* modes = new QButtonGroup(command_group_);
    modes->setExclusive(true);
    modes->addButton(smart_mode_button_);
    modes->addButton(sequence_mode_button_);

    link_group_ = place(new QGroupBox(QStringLiteral("已上传的图片链接"), this), "linkGroup", 10, 288, 624, 157);
    link_box_ = make_edit(link_group_, "linkBox", Text(), 11, 18, 600, 126);
    // A tab is never part of a link; the code box keeps Tab for typing.
    link_box_->setTabChangesFocus(true);
    show_instructions(smart_instructions());

    status_bar_ = place(new StatusBar(20, {50, 600}, this), "statusBar", 0, 453, kClientWidth, 20);
    status_bar_->set_text(0, status_hint());
    status_bar_->set_text(kMessagePane, message_start());
}

void MainWindow::connect_commands() {
    connect(clear_button_, &QPushButton::clicked, this, [this] { clear_code(); });
    connect(copy_button_, &QPushButton::clicked, this, [this] { copy_code(); });
    connect(preview_button_, &QPushButton::clicked, this, [this] { preview_code(); });
    connect(choose_button_, &QPushButton::clicked, this, [this] { choose_picture_path(); });
    // clicked comes after the click has checked the button, and also when it was checked already.
    connect(sequence_mode_button_, &QRadioButton::clicked, this, [this] { select_sequence_mode(); });
    connect(smart_mode_button_, &QRadioButton::clicked, this, [this] { select_smart_mode(); });
    connect(replace_button_, &QPushButton::clicked, this, [this] { replace_and_copy(); });
    link_box_->on_double_click([this] { clear_links(); });
    connect(status_bar_, &StatusBar::pane_clicked, this, [this](int pane) {
        if (pane == kMessagePane) open_check_page();
    });

    connect(run_, &ReplaceRun::progress, this, [this](const QString& message) {
        note_timer_->stop();
        status_bar_->set_text(kMessagePane, message_with_cancel_hint(from_qstring(message)));
    });
    connect(run_, &ReplaceRun::finished, this, [this](const ReplaceResult& result) { show_result(result); });

    load_page_ = accept_file_drops(*this, FileDropHooks{
                                 .code_box = code_box_,
                                 .link_box = link_box_,
                                 .busy = [this] { return run_->running(); },
                                 .smart_mode = [this] { return smart_mode(); },
                                 .has_picture = [this] { return !picture_path_.empty(); },
                                 .pick_picture = [this](const Text& path) { pick_picture(path); },
                                 .picture_message = [this] { return picked_picture_message(); },
                                 .page_loaded =
                                     [this](const Text& path) {
                                         // The page's own folder comes first now.
                                         page_folder_ = from_qstring(QFileInfo(to_qstring(path)).absolutePath());
                                         last_slice_ = Text();
                                     },
                                 .show_message = [this](const Text& message,
                                                        const Text& details) { show_message(message, details); },
                             });
}

bool MainWindow::replace_running() const { return run_->running(); }

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (is_close_key(*event)) {
        if (run_->running()) {
            cancel_replace();
        } else {
            close_on_escape();
        }
        return;
    }
    if (is_check_page_key(*event)) {
        open_check_page();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run still going ends without touching the boxes or the clipboard.
    if (run_->running()) {
        run_->cancel();
        update_controls();
    }
    QWidget::closeEvent(event);
}

bool MainWindow::smart_mode() const { return smart_mode_button_->isChecked(); }

void MainWindow::update_controls() {
    const bool idle = !run_->running();
    smart_mode_button_->setEnabled(idle);
    sequence_mode_button_->setEnabled(idle);
    clear_button_->setEnabled(idle);
    choose_button_->setEnabled(idle && smart_mode());
    // Smart mode needs a picked picture; sequence mode needs nothing more.
    replace_button_->setEnabled(idle && (!smart_mode() || !picture_path_.empty()));
    code_box_->setReadOnly(!idle);
    link_box_->setReadOnly(!idle);
}

void MainWindow::show_message(const Text& message, const Text& details) {
    note_timer_->stop();
    message_ = message;
    Text head = checked_run_ ? concat_text({message, "\r\n", check_page_hint()}) : message;
    if (checked_run_ && !checked_run_->publish_line.empty()) head = concat_text({head, "\r\n", checked_run_->publish_line});
    tool_tip_ = tool_tip(head, details, checked_run_.has_value());
    status_bar_->set_text(kMessagePane, message);
    status_bar_->set_tool_tip(kMessagePane, tool_tip_);
    status_bar_->set_clickable(kMessagePane, checked_run_.has_value());
}

void MainWindow::show_note(const Text& note, bool in_pane) {
    status_bar_->set_tool_tip(kMessagePane, concat_text({note, "\r\n", tool_tip_}));
    if (!in_pane) return;
    status_bar_->set_text(kMessagePane, note);
    note_timer_->start();
}

void MainWindow::show_instructions(const Text& instructions) { link_box_->set_instructions(placeholder(instructions)); }

void MainWindow::pick_picture(const Text& path) {
    chooser_.set_file_name(path);
    last_slice_ = path;
    if (smart_mode()) picture_path_ = path;
    update_controls();
}

PageView MainWindow::page_view() const { return PageView{.picked_picture = last_slice_, .page_folder = page_folder_}; }

Text MainWindow::picked_picture_message() const {
    // Found as smart mode will find them; only files of the pictures' own names count as found.
    const PickedPictureCheck check = check_picked_picture(edit_box_text(*code_box_), last_slice_, file_size);
    if (!smart_mode()) return message_slice_noted(check.own, check.total);
    if (check.own == check.total) return message_picture_path_found();
    if (check.by_number == 0) return message_pictures_partly_found(check.own, check.total);
    return message_pictures_found_by_number(check.own, check.by_number, check.total);
}

// Commands ------------------------------------------------------------------

void MainWindow::clear_code() {
    set_edit_box_text(*code_box_, Text());
    show_message(message_code_cleared());
}

void MainWindow::copy_code() {
    const BoxText code = read_edit_box(*code_box_);
    show_message(clipboard_writer_(code.text) ? with_marked_characters(message_code_copied(), code.marked)
                                              : message_copy_failed());
}

void MainWindow::preview_code() {
    const BoxText code = read_edit_box(*code_box_);
    const PreviewPage page = preview_page(code.text, page_view());
    const WrittenPage written = write_page({preview_folder_, preview_fallback_folder_}, "yl.html", page.bytes);
    const Text shown_path = system_path(written.path);
    if (!written.written) {
        show_message(message_preview_not_written(), shown_path);
        return;
    }
    const Text message = !open_file_(written.path) ? message_preview_not_opened(shown_path)
                         : page.not_found > 0 ? message_preview_opened_not_found(page.not_found, page.local_pictures)
                                              : message_preview_opened();
    show_message(with_marked_characters(message, code.marked), shown_path);
}

void MainWindow::choose_picture_path() {
    const bool chosen = chooser_.choose_file();
    // A page is read as a dropped one; Cancel after it keeps the picture picked before.
    if (is_page_file(chooser_.file_name())) {
        if (chosen) {
            load_page_(chooser_.file_name());
            return;
        }
    } else {
        // After Cancel the chooser still holds the last OK's path, so that one stays picked.
        picture_path_ = chooser_.file_name();
        if (!picture_path_.empty()) last_slice_ = picture_path_;
    }
    update_controls();
    show_message(picture_path_.empty() ? message_no_picture_path() : picked_picture_message(),
                 system_path(picture_path_));
}

void MainWindow::select_sequence_mode() {
    // Only the placeholder changes: the links the box holds stay.
    if (sequence_mode_button_->isChecked()) show_instructions(sequence_instructions());
    update_controls();
    show_message(message_sequence_mode());
}

void MainWindow::select_smart_mode() {
    if (smart_mode_button_->isChecked()) {
        show_instructions(smart_instructions());
        picture_path_ = Text();
    }
    update_controls();
    show_message(message_smart_mode());
}

void MainWindow::clear_links() {
    if (run_->running()) return;
    set_edit_box_text(*link_box_, Text());
}

void MainWindow::replace_and_copy() {
    if (run_->running()) return;
    const BoxText code = read_edit_box(*code_box_);
    const BoxText links = read_edit_box(*link_box_);
    marked_in_run_ = code.marked + links.marked;
    ReplaceRequest request{.code = code.text,
                           .links = links.text,
                           .picture_path = picture_path_,
                           .mode = smart_mode() ? Mode::smart : Mode::sequence};
    if (const std::optional<ReplaceResult> refusal = refuse(request)) {
        checked_run_.reset();
        show_message(refusal->message);
        return;
    }
    started_run_ = CheckedRun{.mode = request.mode, .pictures = page_view()};
    if (!run_->start(std::move(request))) return;
    update_controls();
}

void MainWindow::cancel_replace() {
    run_->cancel();
    checked_run_.reset();
    update_controls();
    show_message(message_replace_cancelled());
    emit replace_ended();
}

void MainWindow::close_on_escape() {
    const auto now = now_();
    const bool second = first_escape_ && now - *first_escape_ <= kSecondEscapeWithin;
    if (!second) {
        if (const Text loss = loss_on_close(); !loss.empty()) {
            first_escape_ = now;
            show_message(loss);
            return;
        }
    }
    first_escape_.reset();
    close();
}

Text MainWindow::loss_on_close() const {
    if (work_to_lose()) return message_second_escape_closes();
    if (!copied_code_.empty() && clipboard_lost_on_exit_()) return message_second_escape_loses_clipboard();
    return Text();
}

bool MainWindow::work_to_lose() const {
    const Text code = edit_box_text(*code_box_);
    const Text links = edit_box_text(*link_box_);
    return (!code.empty() && code != copied_code_) || (!links.empty() && links != copied_links_);
}

void MainWindow::show_result(const ReplaceResult& result) {
    Text message = result.message;
    if (result.outcome == ReplaceResult::Outcome::replaced) {
        update_edit_box(*code_box_, result.code);
        update_edit_box(*link_box_, result.links);
        if (result.clipboard && !clipboard_writer_(*result.clipboard)) {
            message = message_replaced_copy_failed();
        } else if (result.clipboard) {
            copied_code_ = edit_box_text(*code_box_);
            copied_links_ = edit_box_text(*link_box_);
        }
        message = with_marked_characters(message, marked_in_run_);
    } else if (result.outcome == ReplaceResult::Outcome::cancelled) {
        message = message_replace_cancelled();
    }
    checked_run_.reset();
    if (has_check_page(result)) {
        checked_run_ = started_run_;
        checked_run_->result = result;
        checked_run_->publish_line = publish_tooltip_line(result, checked_run_->pictures, page_view());
    }
    Text details;
    for (const Text& line : result_detail_lines(result)) details = details.empty() ? line : concat_text({details, "\r\n", line});
    show_message(message, details);
    update_controls();
    emit replace_ended();
}

void MainWindow::open_check_page() {
    if (!checked_run_) return;
    const CheckPageFile page = check_page_file(checked_run_->result, checked_run_->mode, checked_run_->pictures, page_view());
    const WrittenPage written = write_page({preview_folder_, preview_fallback_folder_}, kCheckPageName, page.bytes);
    // Pane 1 keeps the run's message: what went wrong shows there for a while, and stays in its tooltip.
    if (!written.written) {
        show_note(concat_text({message_check_page_not_written(), "\r\n", system_path(written.path)}), true);
    } else if (!open_file_(written.path)) {
        show_note(message_check_page_not_opened(system_path(written.path)), true);
    } else if (page.not_found > 0 && page.not_found == page.local_slices) {
        show_note(message_check_page_slices_not_found(), true);
    } else if (page.not_found > 0) {
        show_note(message_check_page_slices_missing(page.not_found, page.local_slices), false);
    }
}

}  // namespace kelvane

#pragma once
// The program's one window: the code box, the command row, the link box and
// the status bar. A replace runs as a ReplaceRun while the window goes on.

#include <chrono>
#include <functional>
#include <optional>

#include <QWidget>

#include "engine/local_names.h"
#include "engine/picture_probe.h"
#include "engine/replace_request.h"
#include "engine/replace_result.h"
#include "platform/file_chooser.h"
#include "text/text.h"
#include "ui/file_drops.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kelvane {

class MultiLineEdit;
class ReplaceRun;
class StatusBar;

// What the window uses of the world outside it; empty members take the real service.
struct WindowServices {
    // Measures pictures in smart mode, from a run's threads; must outlive the window.
    PictureProbe& picture_probe;
    // Picks the smart-mode picture. Default: a modal file-open dialog over the window.
    FilePicker choose_file = {};
    // Folder that receives the preview "yl.html" and the check page. Default: run_directory() when
    // it is the user's own (is_users_own_folder), else none.
    std::optional<Text> preview_folder = {};
    // Where the preview goes when there is no preview_folder or it cannot be
    // written (an installed program's folder). Created when missing. Default:
    // user_cache_directory().
    std::optional<Text> preview_fallback_folder = {};
    // Opens the preview with the default program; true when one was started. Default: shell_open.
    std::function<bool(const Text&)> open_file = {};
    // Puts text on the clipboard; true when it took it. Default: set_clipboard_text.
    std::function<bool(const Text&)> set_clipboard_text = {};
    // The time a second Esc is measured by. Default: std::chrono::steady_clock::now.
    std::function<std::chrono::steady_clock::time_point()> now = {};
    // True when what this program put on the clipboard goes with it (no
    // clipboard manager keeps it). Default: clipboard_lost_on_exit.
    std::function<bool()> clipboard_lost_on_exit = {};
    // How long a note (the check page could not be opened...) stands in pane 1
    // before the last message comes back.
    std::chrono::milliseconds note_time = std::chrono::seconds(6);
};

class MainWindow final : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The picked picture of smart mode; empty until one is picked, and again
    // after each smart run.
    const Text& picture_path() const { return picture_path_; }
    // From a press of the replace button until its result is shown.
    bool replace_running() const;

signals:
    // A replace run has ended and the window shows its result.
    void replace_ended();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void create_controls();
    void connect_commands();

    // Commands, one per control.
    void clear_code();
    void copy_code();
    void preview_code();
    void choose_picture_path();
    void select_sequence_mode();
    void select_smart_mode();
    void clear_links();
    void replace_and_copy();
    // Esc during a run: the run stops and nothing changes.
    void cancel_replace();
    // Esc with no run: closes the window, at once when nothing would be
    // lost, else when pressed a second time soon after the first.
    void close_on_escape();
    // A box holds text that was typed, pasted or dropped since the last
    // result went to the clipboard.
    bool work_to_lose() const;
    // What closing the window would lose, as the first Esc says it; empty for nothing.
    Text loss_on_close() const;
    // A click on pane 1 or F2: the last run's check page in the browser.
    void open_check_page();

    void show_result(const ReplaceResult& result);
    // Pane 1's message, and what its tooltip tells in detail.
    // The pane shows the message, cut short when it is too long; the tooltip
    // gives it whole, then the first lines of the details and how many there are.
    void show_message(const Text& message, const Text& details = Text());
    // A note on the message: the tooltip gives it first until the next
    // message; `in_pane`, pane 1 shows it for note_time, then the message again.
    void show_note(const Text& note, bool in_pane);
    // The link box shows `instructions` while it is empty.
    void show_instructions(const Text& instructions);
    // Takes `path` as the picked picture in smart mode; in both modes, as the
    // slice beside which the preview and the check page look.
    void pick_picture(const Text& path);
    // Pane 1's message for a picture just picked: whether its folder holds the code's pictures.
    Text picked_picture_message() const;
    // Where the preview and the check page look for the code's local pictures.
    PageView page_view() const;
    bool smart_mode() const;
    // Enables what the mode, the picked picture and a running replace allow.
    void update_controls();

    Text picture_path_;
    Text last_slice_;   // the slice last picked or dropped, in either mode
    Text page_folder_;  // of the page last dropped on the window or picked
    Text preview_folder_;
    Text preview_fallback_folder_;
    std::function<bool(const Text&)> open_file_;
    std::function<bool(const Text&)> clipboard_writer_;
    FileChooser chooser_;
    ReplaceRun* run_ = nullptr;
    std::function<std::chrono::steady_clock::time_point()> now_;
    std::function<bool()> clipboard_lost_on_exit_;
    std::optional<std::chrono::steady_clock::time_point> first_escape_;
    PageLoader load_page_;
    Text message_;      // pane 1's message, shown again after a note
    Text tool_tip_;     // its tooltip, before any note
    QTimer* note_timer_ = nullptr;
    // The boxes as they were when the last result went to the clipboard.
    Text copied_code_;
    Text copied_links_;
    // A run's pairs, for its check page.
    struct CheckedRun {
        ReplaceResult result = {};
        Mode mode = Mode::smart;
        PageView pictures = {};  // where its local pictures were looked for
        Text publish_line = {};  // pane 1's tooltip line on its page's publish check
    };
    CheckedRun started_run_;                // the run in progress; its result comes later
    std::size_t marked_in_run_ = 0;         // characters the run's boxes could not hold (ui/edit_box_text.h)
    std::optional<CheckedRun> checked_run_;  // none before a run and after a cancelled one

    QGroupBox* code_group_ = nullptr;
    MultiLineEdit* code_box_ = nullptr;
    QGroupBox* command_group_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QRadioButton* smart_mode_button_ = nullptr;
    QPushButton* choose_button_ = nullptr;
    QRadioButton* sequence_mode_button_ = nullptr;
    QPushButton* replace_button_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QGroupBox* link_group_ = nullptr;
    MultiLineEdit* link_box_ = nullptr;
    StatusBar* status_bar_ = nullptr;
};

}  // namespace kelvane

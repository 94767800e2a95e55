#pragma once
// 窗口: the program's one window. Its controls hold all the program knows:
// the slice code, the links, the mode, the picture path, the engine's work
// list and the last message. The engine sees it through the Window interface.

#include <functional>
#include <optional>

#include <QWidget>

#include "engine/picture_sizes.h"
#include "engine/window.h"
#include "platform/file_chooser.h"
#include "text/text.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace kelvane {

class MultiLineEdit;
class StatusBar;

// What the window uses of the world outside it; empty members take the real service.
struct WindowServices {
    // Measures pictures in smart mode; must outlive the window.
    PictureSizes& picture_sizes;
    // 通用对话框1's picker. Default: a modal file-open dialog over the window.
    FilePicker choose_file = {};
    // Folder that receives the preview "yl.html". Default: run_directory().
    std::optional<Text> preview_folder = {};
    // Where the preview goes when preview_folder cannot be written (an installed
    // program's folder). Created when missing. Default: user_cache_directory().
    std::optional<Text> preview_fallback_folder = {};
    // Opens the preview with the default program. Default: shell_open.
    std::function<void(const Text&)> open_file = {};
    // Puts text on the clipboard; true when it took it. Default: set_clipboard_text.
    std::function<bool(const Text&)> set_clipboard_text = {};
};

class MainWindow final : public QWidget, public Window {
public:
    explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Window
    Text text(EditBox box) const override;
    void set_text(EditBox box, const Text& text) override;
    bool is_checked(RadioButton button) const override;
    void list_clear() override;
    std::int32_t list_append() override;
    void list_set_text(std::int32_t index, std::int32_t column, const Text& text) override;
    Text list_get_text(std::int32_t index, std::int32_t column) const override;
    std::int32_t list_count() const override;
    void set_status_text(std::int32_t pane, const Text& text) override;
    bool set_clipboard_text(const Text& text) override;

    const FileChooser& file_chooser() const { return chooser_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // While a run lasts: drops the user's input to the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_controls();
    void connect_commands();

    // Commands, one per event of the window.
    void clear_code();
    void copy_code();
    void preview_code();
    void choose_picture_path();
    void select_sequence_mode();
    void select_smart_mode();
    void path_changed();
    void clear_links();
    void replace_and_copy();

    // The one way a command writes 编辑框_路径: the write, then path_changed,
    // also when the text is unchanged.
    void write_picture_path(const Text& path);

    // A replace-and-copy run handles events while it waits on its downloads.
    // Meanwhile input to the window is dropped, and a close stops the run and
    // waits for its end.
    bool run_active_ = false;
    bool close_after_run_ = false;

    PictureSizes& picture_sizes_;
    Text preview_folder_;
    Text preview_fallback_folder_;
    std::function<void(const Text&)> open_file_;
    std::function<bool(const Text&)> clipboard_writer_;
    FileChooser chooser_;  // 通用对话框1

    QGroupBox* code_group_ = nullptr;              // 分组框1
    MultiLineEdit* code_box_ = nullptr;            // 编辑框1
    MultiLineEdit* smart_instructions_ = nullptr;  // 编辑框_按智能说明
    QLabel* picture_box_ = nullptr;                // 图片框1
    QLineEdit* path_box_ = nullptr;                // 编辑框_路径
    QTreeWidget* work_list_ = nullptr;             // 超级列表框1
    QGroupBox* command_group_ = nullptr;           // 分组框2
    QPushButton* clear_button_ = nullptr;          // 按钮1
    QPushButton* copy_button_ = nullptr;           // 按钮3
    QRadioButton* smart_radio_ = nullptr;          // 单选框1
    QPushButton* choose_button_ = nullptr;         // 超级按钮1
    QRadioButton* sequence_radio_ = nullptr;       // 单选框2
    QPushButton* replace_button_ = nullptr;        // 按钮2
    QPushButton* preview_button_ = nullptr;        // 按钮4
    QGroupBox* links_group_ = nullptr;             // 分组框3
    MultiLineEdit* links_box_ = nullptr;           // 编辑框2
    MultiLineEdit* sequence_instructions_ = nullptr;  // 编辑框_按序号说明
    StatusBar* status_bar_ = nullptr;              // 状态条1
};

}  // namespace kelvane

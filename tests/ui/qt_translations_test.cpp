// Qt's own dialogs speak Chinese once its translation is installed.

#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "ui/qt_translations.h"

namespace kelvane {
namespace {

QStringList texts_of(const QFileDialog& dialog) {
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(QtTranslations, FileDialogSpeaksChineseOnceLoaded) {
    const std::unique_ptr<QTranslator> translator = load_qt_translations();
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm not found (package qt6-translations-l10n)";
    ASSERT_TRUE(QCoreApplication::installTranslator(translator.get()));

    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList texts = texts_of(dialog);
    QCoreApplication::removeTranslator(translator.get());

    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
    for (const char* english : {"Look in:", "File name:", "Cancel", "&Open"}) {
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " in " << texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8("文件名称(&N):")) || texts.contains(QString::fromUtf8("文件名(&N):")) ||
                texts.join(u'|').contains(QString::fromUtf8("文件名")))
        << texts.join(u'|').toStdString();
}

}  // namespace
}  // namespace kelvane

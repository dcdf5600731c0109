// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: the locale decides for the window and the command line alike, and the
// captions (Qt's translator) and the run's texts (gettext) always come in that one language.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "platform/desktop_services.h"
#include "test_language.h"
#include "ui/watermark_slot.h"
#include "ui/window_language.h"
#include "util/messages.h"

using namespace zendavo;
using zendavo::testing::expectedText;
using zendavo::testing::runsInChinese;

namespace {

// Goes through gettext via zendavo::tr rather than Qt's translator, so comparing it checks the
// second translation system.
QString runText()
{
    return QString::fromUtf8(zendavo::tr("Tick a watermark slot first"));
}

}  // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void localeDecidesForBothFaces()
    {
        // Any value of the environment variable other than en counts as Chinese.
        const MessageLanguage expected = runsInChinese() ? MessageLanguage::Chinese : MessageLanguage::English;
        QVERIFY(languageFor(Face::Window) == expected);
        QVERIFY(languageFor(Face::CommandLine) == expected);
    }

    // Texts shown by the window but made outside its classes follow it too.
    void textsAroundTheWindowsFollow_data()
    {
        QTest::addColumn<std::function<QString()>>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message title") << std::function<QString()>(messageTitle)
                                       << expectedText("信息：", "Information");
        // The whole filter string is compared, so every extension must appear in both languages'
        // texts.
        QTest::newRow("file filter")
            << std::function<QString()>(pictureFilter)
            << expectedText("图片文件（*.bmp;*.jpg;*.png;*.heic;*.heif;*.hif;*.avif;*.webp;*.jxl）(*.bmp *.jpg *.png *.JPG "
                            "*.PNG *.JPEG *.jpeg *.heic *.HEIC *.heif *.HEIF *.hif *.HIF *.avif *.AVIF *.webp *.WEBP "
                            "*.jxl *.JXL)",
                            "Pictures (*.bmp *.jpg *.png *.JPG *.PNG *.JPEG *.jpeg *.heic *.HEIC *.heif *.HEIF *.hif "
                            "*.HIF *.avif *.AVIF *.webp *.WEBP *.jxl *.JXL)");
        QTest::newRow("placeholder") << std::function<QString()>(picturePlaceholder)
                                     << expectedText("请选择水印文件", "Choose a picture");
        // The source text is English; a Chinese run must get it back translated through gettext.
        QTest::newRow("run text") << std::function<QString()>(runText)
                                  << expectedText("请先选择水印图", "Tick a watermark slot first");
    }
    void textsAroundTheWindowsFollow()
    {
        QFETCH(std::function<QString()>, text);
        QFETCH(QString, expected);
        QCOMPARE(text(), expected);
    }

    void translationLiesBesideTheProgram()
    {
        // The translations folder is the program folder's parent joined with
        // share/zendavo/translations, so /b/app gives /b/share/zendavo/translations.
        QCOMPARE(translationsFolderBeside(QStringLiteral("/usr/bin")), QStringLiteral("/usr/share/zendavo/translations"));
        QCOMPARE(translationsFolderBeside(QStringLiteral("/b/app")), QStringLiteral("/b/share/zendavo/translations"));
        // The compiled Chinese catalogue must already exist in the build tree.
        QVERIFY(QFile::exists(QStringLiteral(ZENDAVO_TRANSLATIONS_DIR "/zendavo_zh_CN.qm")));
    }

    // A later start replaces the language; without the translation nothing turns Chinese, so the
    // window and the run never speak two languages.
    void languageIsReplacedWhole()
    {
        // startWindowLanguage returns true once the language is in place for both the captions and
        // the run texts.
        QVERIFY(startWindowLanguage(MessageLanguage::Chinese, QStringLiteral(ZENDAVO_TRANSLATIONS_DIR), ZENDAVO_LOCALE_DIR));
        QCOMPARE(messageTitle(), QString::fromUtf8("信息："));
        QCOMPARE(runText(), QString::fromUtf8("请先选择水印图"));

        QVERIFY(startWindowLanguage(MessageLanguage::English, QStringLiteral(ZENDAVO_TRANSLATIONS_DIR), ZENDAVO_LOCALE_DIR));
        QCOMPARE(messageTitle(), QStringLiteral("Information"));
        QCOMPARE(runText(), QStringLiteral("Tick a watermark slot first"));

        QTemporaryDir empty;
        // With no catalogue in the folder, it returns false and both texts stay in English, as
        // before the call.
        QVERIFY(!startWindowLanguage(MessageLanguage::Chinese, empty.path(), ZENDAVO_LOCALE_DIR));
        QCOMPARE(messageTitle(), QStringLiteral("Information"));
        QCOMPARE(runText(), QStringLiteral("Tick a watermark slot first"));

        // Restores the language the locale picks, the same one started when the application was
        // created.
        QVERIFY(startWindowLanguage(languageFor(Face::Window), QStringLiteral(ZENDAVO_TRANSLATIONS_DIR), ZENDAVO_LOCALE_DIR));
        QCOMPARE(messageTitle(), expectedText("信息：", "Information"));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "window_language_test.moc"

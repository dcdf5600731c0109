// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the update check, against the private server of the update_server
// fixture: the notice line, its visibility, the title, and what a press on it opens.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "fake_desktop_services.h"
#include "tests/update/update_test_server.h"
#include "ui/text_label.h"

namespace {

// Database that initTestCase creates fresh and cleanupTestCase drops; each row of
// noticeAfterStartUp rebuilds its one table inside it, so rows do not see each other's data.
constexpr const char* kDatabase = "zendavo_window_test";

// Builds the QString explicitly from UTF-8, so the Chinese literals below decode the same way
// whatever the source charset setting.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

class UpdateNoticeTest : public QObject {
    Q_OBJECT
private:
    // Filled only in initTestCase; admin() and server_.config() both read it, so every other slot
    // relies on initTestCase having passed.
    zendavo::test::TestServer server_;

    // Returns whatever adminExecute reports as text; every call in this test compares it with an
    // empty QString, which is taken to mean the statements ran without complaint.
    QString admin(const std::string& sql) const
    {
        return QString::fromStdString(zendavo::test::adminExecute(server_, sql));
    }

private slots:
    void initTestCase()
    {
        const auto server = zendavo::test::readTestServer();
        // QFAIL returns from the slot, so the optional is never dereferenced when the fixture is
        // absent.
        if (!server) QFAIL("the update_server fixture is not running");
        server_ = *server;
        // utf8mb4 lets the Chinese notes in the rows be stored and read back intact.
        QCOMPARE(admin(std::string("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                       " CHARACTER SET utf8mb4"),
                 QString());
    }
    void cleanupTestCase() { admin(std::string("DROP DATABASE IF EXISTS ") + kDatabase); }

    void noticeAfterStartUp_data()
    {
        // An empty string here means the table is dropped and not created again, which is the "no
        // table" row.
        QTest::addColumn<QString>("rows");  // SQL that fills the table, or "" for no table
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        // Marked row with version 1.1 against the window's 1.03: the notice shows the note, and
        // the title gains the new version in full-width brackets.
        QTest::newRow("newer version")
            << u8("(1, '1.1', '新版本1.1已发布，点此下载', 'https://zendavo.example/download')") << true
            << u8("新版本1.1已发布，点此下载") << u8("Zendavo1.03（有新的版本1.1）")
            << "https://zendavo.example/download";
        // The C++ "\\n" reaches SQL as a backslash and n, which the SQL string literal turns into
        // a newline; only the text before it is expected, with tags and the entity shown as typed.
        QTest::newRow("markup and a second line stay plain text on one line")
            << u8("(1, '2', '<b>粗体</b> &amp; <a href=\"x\">链接</a>\\n第二行', 'https://zendavo.example/')") << true
            << u8("<b>粗体</b> &amp; <a href=\"x\">链接</a>") << u8("Zendavo1.03（有新的版本2）")
            << "https://zendavo.example/";
        // The same version as the program hides the line and leaves the title plain.
        QTest::newRow("equal version") << u8("(1, '1.03', '无', 'https://zendavo.example/')") << false
                                       << QString() << u8("Zendavo1.03") << QString();
        // Mark 0 hides the line even though version 9 is higher.
        QTest::newRow("row not marked") << u8("(0, '9', '旧', 'https://zendavo.example/')") << false << QString()
                                        << u8("Zendavo1.03") << QString();
        QTest::newRow("no table") << QString() << false << QString() << u8("Zendavo1.03") << QString();
    }
    void noticeAfterStartUp()
    {
        QFETCH(QString, rows);
        QFETCH(bool, visible);
        QFETCH(QString, notice);
        QFETCH(QString, title);
        QFETCH(QString, link);
        // Dropping first means a row never reads the previous row's table.
        std::string sql = std::string("USE ") + kDatabase + "; DROP TABLE IF EXISTS addwatermark;";
        if (!rows.isEmpty())
            sql += " CREATE TABLE addwatermark (mark INT, ver VARCHAR(64), note TEXT, upaddress TEXT) "
                   "CHARACTER SET utf8mb4; INSERT INTO addwatermark VALUES " + rows.toStdString();
        QCOMPARE(admin(sql), QString());

        // Used as the program folder of the fake services and removed when the test function
        // returns.
        QTemporaryDir program;
        zendavo::testing::FakeDesktopServices services;
        services.folder = program.path().toStdString();
        zendavo::WatermarkSettings settings;
        // The window gets a config aimed at kDatabase; the checks below run only after it is
        // exposed.
        zendavo::MainWindow window(settings, services, server_.config(kDatabase));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Looked up by its object name.
        auto* line = window.findChild<zendavo::TextLabel*>(u8("通告"));
        QVERIFY(line);
        QCOMPARE(line->isVisible(), visible);
        QCOMPARE(window.windowTitle(), title);
        // A hidden line has no text or link to check.
        if (!visible) return;
        QCOMPARE(line->text(), notice);
        // Plain text is what keeps the markup row's tags visible as characters.
        QCOMPARE(line->textFormat(), Qt::PlainText);
        // A press inside the label must open exactly one link, the row's upaddress.
        QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
        QCOMPARE(services.linksOpened, std::vector<std::string>{link.toStdString()});
    }
};

QTEST_MAIN(UpdateNoticeTest)
#include "update_notice_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The source list: which dropped names are taken, in which order, and what is refused.
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <utility>

#include "file_drop.h"
#include "ui/source_list.h"
#include "test_language.h"

using zendavo::SourceList;
using zendavo::testing::filesMime;

namespace {

// Result of one simulated drop. The defaults (refused, IgnoreAction, nothing delivered) are what
// the caller sees when the drag-enter is refused and no drop event is sent.
struct DropOutcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
    // Paths exactly as filesDropped emitted them, before appendAccepted filters them.
    std::vector<std::string> delivered;
};

// Sends the drag-enter, drag-move and drop events a file manager's drop causes.
DropOutcome dropOn(SourceList& list, std::unique_ptr<QMimeData> owner,
                   Qt::DropActions offered = Qt::CopyAction,
                   Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMimeData* mime = owner.get();  // a drop event never owns its data
    DropOutcome out;
    // The lambda holds a reference to the local result, so the connection is removed before
    // returning. A later filesDropped emission would otherwise write through a dangling reference.
    const auto conn = QObject::connect(&list, &SourceList::filesDropped,
                                       [&out](const std::vector<std::string>& p) { out.delivered = p; });
    // Item views handle drag events on their viewport rather than on the widget itself, so the
    // events are sent there.
    QWidget* target = list.viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, offered, mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &enter);
    // A real drag stops when the enter is refused, so move and drop are only sent after an
    // accepted enter. A refused enter leaves the defaults in place.
    if (enter.isAccepted()) {
        QDragMoveEvent move(at, offered, mime, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), offered, mime, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(target, &drop);
        out.accepted = drop.isAccepted();
        out.action = drop.dropAction();
    }
    QObject::disconnect(conn);
    return out;
}

// Row file names in row order, so a whole list can be compared in one step.
std::vector<std::string> names(const SourceList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.rowCount(); ++i) out.push_back(list.fileNameAt(i));
    return out;
}

}  // namespace

class SourceListTest : public QObject {
    Q_OBJECT
private slots:
    // Accepted names end in exactly one of jpg, png, JPG or PNG. The rows below pin down that only
    // the last three characters are checked, case-sensitively, with no dot required.
    void acceptsOnlyTheFourEndings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lower jpg") << "a.jpg" << true;
        QTest::newRow("upper PNG") << "c.PNG" << true;
        QTest::newRow("upper JPG") << "c.JPG" << true;
        QTest::newRow("lower png") << "b.png" << true;
        // Only all-lower or all-upper endings count, so Jpg and pNg are refused.
        QTest::newRow("mixed Jpg") << "d.Jpg" << false;
        QTest::newRow("mixed pNg") << "d.pNg" << false;
        QTest::newRow("jpeg") << "e.jpeg" << false;
        QTest::newRow("text") << "b.txt" << false;
        // A name with no dot still passes when its last three characters are an accepted ending.
        QTest::newRow("no dot") << "photojpg" << true;
        QTest::newRow("just the ending") << "png" << true;
        // Fewer than three characters can never hold an ending, and the empty name is refused the
        // same way.
        QTest::newRow("shorter than three") << "pg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing space") << "a.jpg " << false;
        // Characters before the ending do not matter, even outside ASCII; only the trailing bytes
        // are compared.
        QTest::newRow("chinese name") << "照片.jpg" << true;
    }
    void acceptsOnlyTheFourEndings()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(SourceList::isAcceptedName(name.toStdString()), accepted);
    }

    void fileNameIsAfterTheLastSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "/p/a.jpg" << "a.jpg";
        QTest::newRow("no slash") << "a.jpg" << "a.jpg";
        // The name is whatever follows the last slash. A path ending in a slash yields an empty
        // name, and a path without a slash is its own name.
        QTest::newRow("trailing slash") << "/p/q/" << "";
        QTest::newRow("chinese folders") << "/照片/水印/猫.png" << "猫.png";
    }
    void fileNameIsAfterTheLastSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(SourceList::fileNameOf(path.toStdString())), name);
    }

    // Drops of real files and folders, through the events a drop sends.
    void dropsAppendAcceptedRowsInOrder_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("rows");
        // Of six dropped entries, only a.jpg and c.PNG become rows. b.txt, d.Jpg, e.jpeg and the
        // folder pics have no accepted ending.
        QTest::newRow("mixed list and a folder")
            << QStringList{} << QStringList{"a.jpg", "b.txt", "c.PNG", "d.Jpg", "e.jpeg", "pics"}
            << QStringList{"a.jpg", "c.PNG"};
        QTest::newRow("one file") << QStringList{} << QStringList{"a.jpg"} << QStringList{"a.jpg"};
        // Duplicates are not merged; each dropped copy becomes its own row.
        QTest::newRow("same file twice")
            << QStringList{} << QStringList{"a.jpg", "a.jpg"} << QStringList{"a.jpg", "a.jpg"};
        // New rows go after the existing three, in drop order.
        QTest::newRow("after three rows")
            << QStringList{"x.jpg", "y.png", "z.JPG"} << QStringList{"c.PNG", "a.jpg"}
            << QStringList{"x.jpg", "y.png", "z.JPG", "c.PNG", "a.jpg"};
        // A folder whose name ends in an accepted ending becomes a row, because only the name is
        // checked.
        QTest::newRow("folder named like a picture")
            << QStringList{} << QStringList{"holidayjpg"} << QStringList{"holidayjpg"};
        // The drop itself is still accepted; it just adds no rows.
        QTest::newRow("nothing accepted") << QStringList{} << QStringList{"b.txt"} << QStringList{};
    }
    void dropsAppendAcceptedRowsInOrder()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folders named in the data rows must exist on disk under the temporary directory.
        QVERIFY(QDir(dir.path()).mkdir("pics"));
        QVERIFY(QDir(dir.path()).mkdir("holidayjpg"));
        SourceList list;
        // appendRow takes the name and then the full path, filling the list without a drop.
        for (const QString& name : before) list.appendRow(name.toStdString(), (dir.path() + "/" + name).toStdString());
        QStringList paths;
        for (const QString& name : dropped) paths << dir.path() + "/" + name;

        const DropOutcome out = dropOn(list, filesMime(paths));
        QVERIFY(out.accepted);
        // The drop hands on every path unfiltered; deciding which paths become rows is left to
        // appendAccepted.
        QCOMPARE(out.delivered.size(), static_cast<std::size_t>(paths.size()));
        list.appendAccepted(out.delivered);

        QCOMPARE(list.rowCount(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(QString::fromStdString(list.fileNameAt(i)), rows[i]);
            QCOMPARE(QString::fromStdString(list.pathAt(i)), dir.path() + "/" + rows[i]);
            // Column 0 of each item shows the file name and column 1 the full path, matching
            // fileNameAt and pathAt.
            QCOMPARE(list.topLevelItem(i)->text(0), rows[i]);
            QCOMPARE(list.topLevelItem(i)->text(1), dir.path() + "/" + rows[i]);
        }
    }

    void refusesWhatIsNotALocalFileList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain text") << "text";
        QTest::newRow("web link") << "http";
        QTest::newRow("no content") << "empty";
    }
    void refusesWhatIsNotALocalFileList()
    {
        QFETCH(QString, kind);
        auto mime = std::make_unique<QMimeData>();
        // Text that looks like a path is not a file list, and a web URL is not a local file. The
        // third kind leaves the data empty.
        if (kind == "text") mime->setText("/p/a.jpg");
        if (kind == "http") mime->setUrls({QUrl("http://example.com/a.jpg")});
        SourceList list;
        const DropOutcome out = dropOn(list, std::move(mime));
        // The list refuses at drag-enter, so no drop reaches it and nothing is emitted or added.
        QVERIFY(!out.accepted);
        QVERIFY(out.delivered.empty());
        QCOMPARE(list.rowCount(), 0);
    }

    // Holding Shift makes a file manager propose a move; the list only ever takes a copy.
    void aProposedMoveIsTakenAsACopy()
    {
        SourceList list;
        // Offering both move and copy with Shift held is how a file manager's proposed move is
        // reproduced here.
        const DropOutcome out =
            dropOn(list, filesMime({"/p/a.jpg"}), Qt::MoveAction | Qt::CopyAction, Qt::ShiftModifier);
        QVERIFY(out.accepted);
        // The list sets the drop's action to copy even though a move was offered.
        QCOMPARE(out.action, Qt::CopyAction);
        QCOMPARE(out.delivered, std::vector<std::string>{"/p/a.jpg"});
    }

    void refusesDropsWhileNotAllowed()
    {
        SourceList list;
        // Switching drops off and back on is reversible: the second drop of the same data is
        // accepted.
        list.setDropsAllowed(false);
        QVERIFY(!dropOn(list, filesMime({"/p/a.jpg"})).accepted);
        list.setDropsAllowed(true);
        QVERIFY(dropOn(list, filesMime({"/p/a.jpg"})).accepted);
    }

    // A path that is not valid UTF-8 still names its file: the bytes arrive unchanged.
    void keepsPathBytesThatAreNotUtf8()
    {
        auto mime = std::make_unique<QMimeData>();
        // The percent escapes are decoded to raw bytes, not to text.
        mime->setUrls({QUrl::fromEncoded("file:///tmp/%FF%FE%E6%B0%B4.jpg")});
        SourceList list;
        const DropOutcome out = dropOn(list, std::move(mime));
        QVERIFY(out.accepted);
        list.appendAccepted(out.delivered);
        QCOMPARE(list.rowCount(), 1);
        // Both the path and the name after its last slash must hold those same bytes unchanged,
        // with nothing replaced.
        QCOMPARE(list.pathAt(0), std::string("/tmp/\xFF\xFE\xE6\xB0\xB4.jpg"));
        QCOMPARE(list.fileNameAt(0), std::string("\xFF\xFE\xE6\xB0\xB4.jpg"));
    }

    void rowsThatDoNotExistReadEmpty()
    {
        SourceList list;
        list.appendRow("a.jpg", "/p/a.jpg");
        // Out-of-range indices, whether negative or equal to rowCount, read as an empty string
        // instead of failing.
        QCOMPARE(list.fileNameAt(-1), std::string());
        QCOMPARE(list.pathAt(1), std::string());
        // After clearRows, the next appended row is row 0 again.
        list.clearRows();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.pathAt(0), std::string());
        list.appendRow("b.png", "/q/b.png");
        QCOMPARE(names(list), std::vector<std::string>{"b.png"});
    }

    void listViewLooksAsDesigned()
    {
        SourceList list;
        QCOMPARE(list.columnCount(), 2);
        // Header captions follow the suite's language, which expectedText reads from the
        // environment.
        QCOMPARE(list.headerItem()->text(0), zendavo::testing::expectedText("文件名", "File name"));
        QCOMPARE(list.headerItem()->text(1), zendavo::testing::expectedText("路径", "Path"));
        // Column widths are fixed pixel values.
        QCOMPARE(list.columnWidth(0), 100);
        QCOMPARE(list.columnWidth(1), 500);
        QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!list.isSortingEnabled());
        QVERIFY(!list.rootIsDecorated());
    }
};

QTEST_MAIN(SourceListTest)
#include "source_list_test.moc"

// Taking an old Jet 4 database over: the fixture file (made by JetWriter) is
// first read back by Debian's mdbtools, an independent reader; then imported
// into an empty and into a filled database, compared row by row with what
// must result; imported twice; spoilt, foreign and encrypted files refused
// without a change; a stop undoes everything; no password lands anywhere.
#include "OldDatabaseFixture.h"
#include "StoredRows.h"

#include "core/Constants.h"
#include "jobs/JetFile.h"
#include "jobs/MdbMerge.h"
#include "storage/Database.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace OldDatabaseFixture;

namespace {

// Gathers the text of every message Qt hands to keepLog while it is installed; importsExactRows
// clears it before the first import and scans it at the end for the passwords.
QStringList g_log;
// Message handler for qInstallMessageHandler: it ignores the type and the context and keeps only
// the text, so messages go to g_log instead of the usual output while it is installed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log << text;
}

// Runs a program, waits for it to end and returns its standard output decoded as UTF-8; standard
// error is never read, and the exit code is written only when the caller asks for it.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    // A crash counts as exit code -1, so a caller that compares the code with 0 fails instead of
    // reading a stale code.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// mdb-export's text of a table: a header line, then one line per live row;
// text in double quotes (a quote doubled), numbers and Yes/No bare, NULL and
// the empty text empty. mdb-export reads text as UCS-2, so a character beyond
// the basic plane comes out as "??" (our reader gives it whole, see below).
QString exportedCsv(const JetWriter::Table &t)
{
    // The header line is the column names in the table's column order, comma-separated with no
    // quotes.
    QStringList names;
    for (const JetWriter::Column &c : t.columns)
        names << c.name;
    QString csv = names.join(QLatin1Char(',')) + QLatin1Char('\n');
    // Rows are walked by index because t.deleted holds row indices, not values.
    for (int r = 0; r < t.rows.size(); ++r) {
        if (t.deleted.contains(r))
            continue;
        QStringList values;
        for (int c = 0; c < t.columns.size(); ++c) {
            const QVariant v = t.rows[r].value(c);
            const JetWriter::Type type = t.columns[c].type;
            // Bool is tested before null: a null Bool gives false from toBool and so prints "0",
            // never an empty field.
            if (type == JetWriter::Type::Bool)
                values << (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            else if (v.isNull() || v.toString().isEmpty())
                values << QString();
            else if (type == JetWriter::Type::Text || type == JetWriter::Type::Memo) {
                QString text;
                // Quotes are doubled first, so a"b becomes a""b, and the field is then wrapped as
                // "a""b".
                const QString quoted = v.toString().replace(QLatin1Char('"'), QStringLiteral("\"\""));
                for (QChar ch : quoted)
                    text += ch.isSurrogate() ? QLatin1Char('?') : ch;
                values << QLatin1Char('"') + text + QLatin1Char('"');
            }
            else
                values << QString::number(v.toLongLong());
        }
        csv += values.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

// Shows a null value as <NULL>, so that in dumps NULL and the empty text stay different, unlike in
// exportedCsv.
QString value(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
}

// A table's rows as text lines, sorted; `column(record)` may replace a
// column's value (IDs drawn at random are shown by what they name).
QStringList dump(const QString &table, const QStringList &leaveOut = {},
                 const std::function<QString(const QString &, const QSqlRecord &)> &shown = {})
{
    // The table name is put straight into the SQL text; every caller here passes a fixed table
    // name.
    QSqlQuery q = Db::CreateQuery(QStringLiteral("SELECT * FROM %1").arg(table));
    Db::Exec(q);
    QStringList rows;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QStringList cells;
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            // Columns named in leaveOut are dropped from the line entirely, name included.
            if (leaveOut.contains(name))
                continue;
            // A null QString from `shown` means "show the stored value"; only a non-null result,
            // even an empty one, replaces it.
            const QString special = shown ? shown(name, rec) : QString();
            // Each cell is name=value and cells are joined with '|', the same form cell() and the
            // Expected lists use.
            cells << name + QLatin1Char('=') + (special.isNull() ? value(rec.value(i)) : special);
        }
        rows << cells.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order SELECT * returns the rows in.
    rows.sort();
    return rows;
}

// Binds the values by position, runs the query and returns the first column of the first row
// through value(); with no row it returns a null QString.
QString single(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = Db::CreateQuery(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    Db::Exec(q);
    // Because the no-row result is null, a lookup that finds nothing inside a `shown` function
    // falls back to the raw stored value in dump.
    return q.next() ? value(q.value(0)) : QString();
}

// Deals as the lists know them: the tab by its name.
QStringList dealRows()
{
    // Only TabId is replaced; every other column returns a null QString and keeps its stored
    // value.
    return dump(QStringLiteral("T_BidData"), {}, [](const QString &column, const QSqlRecord &r) {
        if (column != QLatin1String("TabId"))
            return QString();
        const QString id = r.value(column).toString();
        // TabId "0" is the main list, which has no row in T_TabMaster.
        if (id == QLatin1String("0"))
            return QStringLiteral("(main)");
        // The tab is looked up with both its ID and the deal's LoginId, since tab IDs are only
        // unique per login.
        return single(QStringLiteral("SELECT TabName FROM T_TabMaster WHERE TabId=? AND LoginId=?"),
                      {id, r.value(QStringLiteral("LoginId"))});
    });
}

// Templates by name: the parent by its name, identifiers left out.
QStringList templateRows()
{
    // NaviTemplateId is left out of the line, and ParentId is shown as the parent's SaveName so
    // that freshly drawn IDs do not matter.
    return dump(QStringLiteral("T_NaviTemplate"), {QStringLiteral("NaviTemplateId")},
                [](const QString &column, const QSqlRecord &r) {
                    if (column != QLatin1String("ParentId"))
                        return QString();
                    const QString id = r.value(column).toString();
                    // ParentId "-1" marks a template at the top level.
                    return id == QLatin1String("-1")
                        ? QStringLiteral("(top)")
                        : single(QStringLiteral("SELECT SaveName FROM T_NaviTemplate WHERE NaviTemplateId=?"), {id});
                });
}

// The rows an import must leave, made from the fixture's tables by the
// merge's rules; `filled` adds what the filled database held before.
struct Expected
{
    // Each list holds lines in dump's name=value|... form and is sorted at the end of expected().
    QStringList deals, messages, folders, tabs, templates, evaluations, sellers, logins, personal;
};

// Formats one cell exactly as dump does, with value() turning NULL into <NULL>.
QString cell(const QString &name, const QVariant &v)
{
    return name + QLatin1Char('=') + value(v);
}

// Finds a fixture table by its name among those Tables() returns.
const JetWriter::Table &fixtureTable(const QVector<JetWriter::Table> &tables, const char *name)
{
    for (const JetWriter::Table &t : tables)
        if (t.name == QLatin1String(name))
            return t;
    return tables[0];
}

// Turns a boolean into "1" or "0", the text the comparisons with dump expect for flag columns.
QString yesNo(const QVariant &v)
{
    return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
}

// Walks the fixture's tables and applies the merge's rules: deleted rows are skipped, rows already
// stored are skipped, tab IDs become names, login A's Index and folder IDs are shifted in the
// filled case, and the rows fill() stored are added by hand.
Expected expected(bool filled)
{
    const QVector<JetWriter::Table> tables = Tables();
    Expected e;
    // What the filled database holds before the import (see fill()).
    QSet<QString> presentDeals, presentMessages;
    // In the filled case fill() already holds 000-001 for login A, so the file's 000-001 and its
    // child 000-001-000 are expected under 000-002 and 000-002-000.
    QHash<QString, QString> folderMove;   // login A's old folder ID -> ours
    if (filled) {
        // Deals are keyed by Aid, messages by Aid#Number, matching the keys used in the loops
        // below.
        presentDeals << aid(5);
        presentMessages << aid(5) + QStringLiteral("#1");
        folderMove.insert(QStringLiteral("000-001"), QStringLiteral("000-002"));
        folderMove.insert(QStringLiteral("000-001-000"), QStringLiteral("000-002-000"));
    }

    const JetWriter::Table &tabs = fixtureTable(tables, "T_TabMaster");
    QHash<QString, QString> tabName;   // login + tab ID -> name
    for (const JetWriter::Row &r : tabs.rows)
        tabName.insert(r[2].toString() + QLatin1Char('/') + r[0].toString(), r[1].toString());
    if (filled) {
        // In the filled case the file's tab that shares a name with the stored one is not added
        // again, so the tabs are listed by hand.
        e.tabs << QStringLiteral("TabName=完了|LoginId=buyer_a|SortNumber=1")
               << QStringLiteral("TabName=発送待ち|LoginId=buyer_a|SortNumber=2")
               << QStringLiteral("TabName=保留|LoginId=Buyer_B|SortNumber=1");
    } else {
        for (const JetWriter::Row &r : tabs.rows)
            e.tabs << QStringLiteral("TabName=%1|LoginId=%2|SortNumber=%3").arg(r[1].toString(), r[2].toString(), r[3].toString());
    }

    const JetWriter::Table &bids = fixtureTable(tables, "T_BidData");
    QStringList columns;
    for (const JetWriter::Column &c : bids.columns)
        columns << c.name;
    // Pre-incremented below, so login A's first imported deal gets Index 2, the next 3, and so on
    // after the stored deal at 1.
    int shiftedIndex = 1;   // filled: the stored deal holds position 1
    for (int i = 0; i < bids.rows.size(); ++i) {
        const JetWriter::Row &r = bids.rows[i];
        // A deal is skipped when its row index is in deleted or its Aid is already stored.
        if (bids.deleted.contains(i) || presentDeals.contains(r[0].toString()))
            continue;
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c) {
            QVariant v = r[c];
            // r[10] is the deal's login; together with the tab ID it finds the tab's name, as
            // dealRows shows it.
            if (columns[c] == QLatin1String("TabId")) {
                const QString id = v.toString();
                cells << cell(columns[c], id == QLatin1String("0") ? QStringLiteral("(main)")
                                                                   : tabName.value(r[10].toString() + QLatin1Char('/') + id));
                continue;
            }
            // Only login A's deals are renumbered, and only in the filled case; other logins keep
            // the file's Index.
            if (columns[c] == QLatin1String("Index") && filled && r[10].toString() == LoginA)
                v = ++shiftedIndex;
            if (bids.columns[c].type == JetWriter::Type::Bool)
                v = yesNo(v);
            cells << cell(columns[c], v);
        }
        e.deals << cells.join(QLatin1Char('|'));
    }
    // The deal fill() inserted, as dump shows it: every column fill() left unset reads <NULL>.
    if (filled)
        e.deals << QStringLiteral("Aid=%1|Title=今の題名|DisplayId=seller_5|Price=1005|Quantity=<NULL>|EndDataTime=<NULL>|"
                                  "Url=<NULL>|Index=1|UpdateFlg=0|DeleteFlg=0|LoginId=buyer_a|TabId=(main)|FirstFlg=<NULL>|"
                                  "PaymentFlg=<NULL>|ReceiptFlg=<NULL>|EvaluationFlg=<NULL>|EndFlg=<NULL>|ContactMethod=<NULL>|"
                                  "EvaluationUnnecessary=<NULL>|Remarks=<NULL>|IconFilePath=<NULL>")
                       .arg(aid(5));

    const JetWriter::Table &navi = fixtureTable(tables, "T_Navi");
    columns.clear();
    for (const JetWriter::Column &c : navi.columns)
        columns << c.name;
    // Starting from the stored messages means a message already in the database is skipped, and a
    // second copy in the file is dropped after the first.
    QSet<QString> seen = presentMessages;
    for (const JetWriter::Row &r : navi.rows) {
        // r[2] is the message Number, so the key matches presentMessages' Aid#Number form.
        const QString key = r[0].toString() + QLatin1Char('#') + r[2].toString();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QStringList cells;
        for (int c = 0; c < columns.size(); ++c) {
            QVariant v = r[c];
            if (columns[c] == QLatin1String("FolderID")) {
                QString f = v.toString();
                // Folder 000-077 is mapped to 000 for every login before login A's own moves are
                // applied.
                if (f == QLatin1String("000-077"))
                    f = QStringLiteral("000");
                // Only login A's folders are moved; folderMove is empty in the empty-database
                // case, so value(f, f) leaves every ID alone there.
                if (r[10].toString() == LoginA)
                    f = folderMove.value(f, f);
                v = f;
            }
            if (navi.columns[c].type == JetWriter::Type::Bool)
                v = yesNo(v);
            cells << cell(columns[c], v);
        }
        e.messages << cells.join(QLatin1Char('|'));
    }
    // The message fill() inserted, in dump's form.
    if (filled)
        e.messages << QStringLiteral("Aid=%1|WriteId=seller_5|Number=1|Subject=<NULL>|Message=今のメッセージ|WriteDate=<NULL>|"
                                     "RecFlg=1|NewFlg=1|UnsealingFlg=1|FolderID=000|LoginId=buyer_a|DisplayId=seller_5")
                          .arg(aid(5));

    const JetWriter::Table &folders = fixtureTable(tables, "T_NaviFolderMaster");
    QSet<QString> presentFolders;
    if (filled) {
        // The six default folders fill() inserts, rebuilt with the same rules fill() uses for its
        // columns.
        for (const auto &f : {std::pair<const char *, const char *>{"000", "受信"}, {"000-000", "受信_その他1"},
                              {"000-001", "受信_その他2"}, {"001", "送信"}, {"001-000", "送信_その他1"},
                              {"001-001", "送信_その他2"}}) {
            // A root folder has a three-character ID such as "001"; "001-000" is a child.
            const bool root = QByteArray(f.first).size() == 3;
            // State is 0 when the second and third characters are both '0': "000" and "000-000"
            // give 0, "001" and "001-001" give 1.
            const int state = f.first[1] == '0' && f.first[2] == '0' ? 0 : 1;
            // Roots use image 0 or 3 by state, children image 1 and select image 2; only "000" has
            // SortNumber 1 and only roots are expanded.
            e.folders << QStringLiteral("ID=%1|Name=%2|ImageIndex=%3|SelectImageIndex=%4|StateIndex=%5|SortNumber=%6|ExpandFlg=%7|LoginId=buyer_a")
                             .arg(QString::fromLatin1(f.first), QString::fromUtf8(f.second))
                             .arg(root ? (state ? 3 : 0) : 1).arg(root ? (state ? 3 : 0) : 2).arg(state)
                             .arg(QString::fromLatin1(f.first) == QLatin1String("000") ? 1 : 0).arg(root ? 1 : 0);
            presentFolders << QString::fromLatin1(f.first);
        }
    }
    for (const JetWriter::Row &r : folders.rows) {
        QString id = r[0].toString();
        // r[7] is the folder's login; only login A's folders meet the stored ones.
        if (r[7].toString() == LoginA) {
            // A folder already stored is skipped, except 000-001, which is kept and moved to
            // 000-002 by folderMove.
            if (presentFolders.contains(id) && id != QLatin1String("000-001"))
                continue;
            id = folderMove.value(id, id);
        }
        e.folders << QStringLiteral("ID=%1|Name=%2|ImageIndex=%3|SelectImageIndex=%4|StateIndex=%5|SortNumber=%6|ExpandFlg=%7|LoginId=%8")
                         .arg(id, r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString(), r[5].toString(),
                              yesNo(r[6]), r[7].toString());
    }

    // The stored template with Subject 2 sits at the top level with SortNumber 1, so the imported
    // ones after it are shifted by one in both sort numbers.
    if (filled) {
        e.templates = QStringList{
            QStringLiteral("SaveName=発送|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=1|SortNumber=0|SerialSortNumber=0|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=発送連絡|Subject=1|Message=%name% 様\r\n本日発送しました～|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=発送|FolderFlg=0|SortNumber=0|SerialSortNumber=1|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=既存|Subject=2|Message=今のテンプレート|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=0|SortNumber=1|SerialSortNumber=2|ExpandFlg=0|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=お礼|Subject=1|Message=ありがとうございました①|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=0|SortNumber=2|SerialSortNumber=3|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=支払|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=1|SortNumber=3|SerialSortNumber=4|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=入金確認|Subject=1|Message=入金を確認しました|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払|FolderFlg=0|SortNumber=0|SerialSortNumber=5|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=支払-詳細|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払|FolderFlg=1|SortNumber=1|SerialSortNumber=6|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=振込先～|Subject=1|Message=振込先は㈱テスト銀行です|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払-詳細|FolderFlg=0|SortNumber=0|SerialSortNumber=7|ExpandFlg=1|IconFilePath=<NULL>"),
        };
        // The folder template fill() stored with ExpandFlg 0 keeps that value instead of the
        // file's 1.
        e.templates[0].replace(QStringLiteral("ExpandFlg=1"), QStringLiteral("ExpandFlg=0"));
    } else {
        e.templates = QStringList{
            QStringLiteral("SaveName=発送|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=1|SortNumber=0|SerialSortNumber=0|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=発送連絡|Subject=1|Message=%name% 様\r\n本日発送しました～|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=発送|FolderFlg=0|SortNumber=0|SerialSortNumber=1|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=お礼|Subject=1|Message=ありがとうございました①|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=0|SortNumber=1|SerialSortNumber=2|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=支払|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=(top)|FolderFlg=1|SortNumber=2|SerialSortNumber=3|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=入金確認|Subject=1|Message=入金を確認しました|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払|FolderFlg=0|SortNumber=0|SerialSortNumber=4|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=支払-詳細|Subject=<NULL>|Message=<NULL>|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払|FolderFlg=1|SortNumber=1|SerialSortNumber=5|ExpandFlg=1|IconFilePath=<NULL>"),
            QStringLiteral("SaveName=振込先～|Subject=1|Message=振込先は㈱テスト銀行です|FirstFlg=1|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0|ParentId=支払-詳細|FolderFlg=0|SortNumber=0|SerialSortNumber=6|ExpandFlg=1|IconFilePath=<NULL>"),
        };
    }

    // The imported evaluation template comes after the stored one in the filled case, so its
    // SortNumber is 1 there.
    e.evaluations << QStringLiteral("SaveName=非常に良い|Evaluation=1|Message=%name%様 ありがとうございました|SortNumber=%1|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=1|EndFlg=0")
                         .arg(filled ? 1 : 0);
    // In the filled case the stored template of the same name stays as stored and the file's one
    // is not taken.
    e.evaluations << (filled ? QStringLiteral("SaveName=良い|Evaluation=3|Message=今の評価|SortNumber=0|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=0|EndFlg=0")
                             : QStringLiteral("SaveName=良い|Evaluation=2|Message=またよろしく～|SortNumber=1|FirstFlg=0|PaymentFlg=0|ReceiptFlg=0|EvaluationFlg=1|EndFlg=0"));

    // Only the number of seller rows is compared in importsExactRows, so these lines matter by
    // their count.
    for (const JetWriter::Row &r : fixtureTable(tables, "T_DisplayMaster").rows) {
        const bool kept = filled && r[0].toString() == seller(1);
        e.sellers << QStringLiteral("Id=%1|Name=%2|MailMain=%3|Post=<NULL>|Address=<NULL>|Tel=<NULL>")
                         .arg(r[0].toString(), kept ? QStringLiteral("今の名前") : r[1].toString(),
                              kept ? QStringLiteral("<NULL>") : r[2].toString());
    }
    // Passwords are never stored: both logins carry an empty PassWord, and the file's passwords
    // are only offered in the merge result.
    e.logins << QStringLiteral("LoginId=buyer_a|PassWord=|Main=1") << QStringLiteral("LoginId=Buyer_B|PassWord=|Main=0");
    // In the filled case the stored personal data is kept and the file's is not taken.
    e.personal << (filled ? QStringLiteral("Name=今の私|NamePhonetic=<NULL>|Post=<NULL>|Address1=<NULL>|Tel=<NULL>|Mail=<NULL>")
                          : QStringLiteral("Name=山田 花子|NamePhonetic=ヤマダ ハナコ|Post=150-0001|Address1=東京都渋谷区神宮前１－２－３|Tel=03-1234-5678|Mail=hanako@example.jp"));
    // Sorted like dump's output, so QCOMPARE matches line for line.
    for (QStringList *l : {&e.deals, &e.messages, &e.folders, &e.tabs, &e.templates, &e.evaluations, &e.sellers, &e.logins,
                           &e.personal})
        l->sort();
    return e;
}

// What a filled database holds: login A registered, its default folders, a
// deal and a message the file holds too, a tab named like one of the file's
// but under another's identifier, templates, a seller and the user's data.
void fill()
{
    // All inserts run on the main connection that openDatabase opened.
    QSqlQuery q(Db::MainConnection());
    const QStringList sql = {
        QStringLiteral("INSERT INTO T_LoginId(LoginId,PassWord,Main) VALUES('buyer_a','',1)"),
        QStringLiteral("INSERT INTO T_BidData(Aid,Title,DisplayId,Price,\"Index\",LoginId) VALUES('%1','今の題名','seller_5','1005',1,'buyer_a')").arg(aid(5)),
        QStringLiteral("INSERT INTO T_Navi(Aid,WriteId,Number,Message,RecFlg,NewFlg,UnsealingFlg,FolderID,LoginId,DisplayId) "
                       "VALUES('%1','seller_5',1,'今のメッセージ',1,1,1,'000','buyer_a','seller_5')").arg(aid(5)),
        QStringLiteral("INSERT INTO T_TabMaster(TabId,TabName,LoginId,SortNumber) VALUES('12345','完了','buyer_a',1)"),
        QStringLiteral("INSERT INTO T_NaviTemplate(SaveName,NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber,ExpandFlg) "
                       "VALUES('発送','20000','-1',1,0,0,0)"),
        QStringLiteral("INSERT INTO T_NaviTemplate(SaveName,Subject,Message,NaviTemplateId,ParentId,FolderFlg,SortNumber,SerialSortNumber) "
                       "VALUES('既存',2,'今のテンプレート','10002','-1',0,1,1)"),
        QStringLiteral("INSERT INTO T_EvaluationTemplate(SaveName,Evaluation,Message,SortNumber) VALUES('良い',3,'今の評価',0)"),
        QStringLiteral("INSERT INTO T_DisplayMaster(Id,Name) VALUES('SELLER_1','今の名前')"),
        QStringLiteral("INSERT INTO T_PersonalData(Name) VALUES('今の私')"),
    };
    for (const QString &s : sql)
        QVERIFY2(q.exec(s), qPrintable(s));
    // Each entry is ID, Name, ImageIndex and StateIndex; the other columns are derived below.
    const char *folders[][4] = {{"000", "受信", "0", "0"},         {"000-000", "受信_その他1", "1", "0"},
                                {"000-001", "受信_その他2", "1", "0"}, {"001", "送信", "3", "1"},
                                {"001-000", "送信_その他1", "1", "1"}, {"001-001", "送信_その他2", "1", "1"}};
    // Counts up to give each folder its own UniqueIdName, 1000000001 to 1000000006.
    int unique = 0;
    for (const auto &f : folders) {
        // Same root rule as in expected(): a three-character ID is a root folder.
        const bool root = QByteArray(f[0]).size() == 3;
        // Children get SelectImageIndex 2, roots their ImageIndex; "000" alone gets SortNumber 1
        // and roots get ExpandFlg 1.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO T_NaviFolderMaster(ID,Name,ImageIndex,SelectImageIndex,StateIndex,SortNumber,ExpandFlg,LoginId,UniqueIdName) "
                                      "VALUES('%1','%2',%3,%4,%5,%6,%7,'buyer_a','%8')")
                           .arg(QString::fromLatin1(f[0]), QString::fromUtf8(f[1]), QString::fromLatin1(f[2]),
                                root ? QString::fromLatin1(f[2]) : QStringLiteral("2"), QString::fromLatin1(f[3]))
                           .arg(QByteArray(f[0]) == "000" ? 1 : 0)
                           .arg(root ? 1 : 0)
                           // the file's unique names, so that the import must draw new ones
                           .arg(QStringLiteral("100000000%1").arg(++unique))));
    }
}

// The reader's result and the merge's; merged stays default-constructed when the read fails.
struct Imported
{
    JetFile::ReadResult read;
    MdbMerge::Result merged;
};

// Reads the file, then merges only if the read succeeded, into the database at
// Tessaly::DatabaseFilePath(), the same path openDatabase opened.
Imported import(const QString &file)
{
    Imported i;
    i.read = JetFile::Read(file);
    if (i.read.ok)
        i.merged = MdbMerge::Merge(i.read.contents, Tessaly::DatabaseFilePath());
    return i;
}

} // namespace

// Covers the fixture against mdbtools, exact imports into an empty and a filled database, refusals
// and stopping.
class TestMdbImport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;
    // The pages Write used for each table in the shared fixture file.
    JetWriter::Layout m_layout;
    QString m_previousDir;

    // Makes the folder current before InitConstants and opening, so each test gets its own
    // database; cleanup closes it and restores the folder.
    void openDatabase(const QString &folder)
    {
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
        Tessaly::InitConstants();
        QString error;
        // A failed open returns from this helper only, marking the test failed.
        QVERIFY2(Db::OpenMainDatabase(Tessaly::DatabaseFilePath(), &error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        // Sets TESSALY_JETREAD to the path the build defines as TESSALY_JETREAD_EXE before any
        // read runs.
        qputenv("TESSALY_JETREAD", QByteArray(TESSALY_JETREAD_EXE));
        m_previousDir = QDir::currentPath();
        // The fixture is written once and shared by the mdbtools, import and stop tests.
        m_file = m_dir.filePath(QStringLiteral("Tessaly.mdb"));
        QString error;
        QVERIFY2(Write(m_file, &m_layout, &error), qPrintable(error));
        // The fixture must spread T_BidData over more than one data page and T_Navi over more than
        // one long-value page, so reading across pages is covered.
        QVERIFY(m_layout.tables.value(QStringLiteral("T_BidData")).dataPages.size() > 1);
        QVERIFY(m_layout.tables.value(QStringLiteral("T_Navi")).longValuePages.size() > 1);
    }
    void cleanup()
    {
        // Runs after each test: the database is closed before the current folder is restored.
        Db::CloseMainDatabase();
        QDir::setCurrent(m_previousDir);
    }

    // The fixture is a Jet 4 file for an independent reader, not only ours.
    void fixtureReadsBackWithMdbtools()
    {
        int code = 0;
        // mdb-ver must name the file JET4; the mdbtools programs are found through PATH.
        QCOMPARE(run(QStringLiteral("mdb-ver"), {m_file}, &code).trimmed(), QStringLiteral("JET4"));
        const QString schema = run(QStringLiteral("mdb-schema"), {m_file}, &code);
        QCOMPARE(code, 0);
        for (const JetWriter::Table &t : Tables()) {
            QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [%1]").arg(t.name)), qPrintable(t.name));
            QCOMPARE(run(QStringLiteral("mdb-export"), {m_file, t.name}, &code), exportedCsv(t));
            QCOMPARE(code, 0);
        }
    }

    void importsExactRows_data()
    {
        // The numbers come in pairs of added and present for deals, messages, folders and tabs, in
        // the order the counts lambda builds.
        QTest::addColumn<bool>("filled");
        // added / present per login: deals, messages, folders, tabs (login A's
        // file holds 240 deals, one deleted from its page, and a copy of a message)
        QTest::addColumn<QList<qint64>>("loginA");
        QTest::addColumn<QList<qint64>>("loginB");
        QTest::addColumn<QStringList>("passwordsFor");
        QTest::newRow("empty database") << false
            << QList<qint64>{DealsA - 1, 0, 600, 1, 6, 0, 2, 0} << QList<qint64>{DealsB, 0, 30, 0, 3, 0, 1, 0}
            << QStringList{LoginA, LoginB};
        // Filled: one deal and one message are already present, four of login A's folders exist
        // and two are added, one tab matches by name; only login B's password is offered.
        QTest::newRow("filled database") << true
            << QList<qint64>{DealsA - 2, 1, 599, 2, 2, 4, 1, 1} << QList<qint64>{DealsB, 0, 30, 0, 3, 0, 1, 0}
            << QStringList{LoginB};
    }
    void importsExactRows()
    {
        QFETCH(bool, filled);
        QFETCH(QList<qint64>, loginA);
        QFETCH(QList<qint64>, loginB);
        QFETCH(QStringList, passwordsFor);
        openDatabase(m_dir.filePath(filled ? QStringLiteral("filled") : QStringLiteral("empty")));
        if (filled)
            fill();
        g_log.clear();
        // Installed before the first import so that everything both imports log is kept for the
        // password scan.
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const Imported first = import(m_file);
        QVERIFY2(first.read.ok, qPrintable(first.read.message));
        QVERIFY2(first.merged.ok, qPrintable(first.merged.message));

        const MdbMerge::Summary &s = first.merged.summary;
        QCOMPARE(s.logins.size(), 2);
        // Builds the list in the same order as the data columns.
        auto counts = [](const MdbMerge::LoginCounts &c) {
            return QList<qint64>{c.deals.added, c.deals.present, c.messages.added, c.messages.present,
                                 c.folders.added, c.folders.present, c.tabs.added, c.tabs.present};
        };
        QCOMPARE(s.logins[0].loginId, LoginA);
        QCOMPARE(counts(s.logins[0]), loginA);
        QCOMPARE(counts(s.logins[1]), loginB);
        // Login A is new only in the empty database; fill() registers it in the filled one.
        QCOMPARE(s.logins[0].newLogin, !filled);
        QCOMPARE(s.logins[1].newLogin, true);
        QStringList offered;
        for (const MdbMerge::PasswordOffer &p : first.merged.passwords) {
            offered << p.loginId;
            // Each offered password must be the fixture's password for that login.
            QCOMPARE(p.password, p.loginId == LoginA ? PasswordA : PasswordB);
        }
        // The order of the offers is compared too, not only the set.
        QCOMPARE(offered, passwordsFor);

        const Expected e = expected(filled);
        // Deals are compared with tab IDs shown as names, since the import draws new tab IDs.
        QCOMPARE(dealRows(), e.deals);
        QCOMPARE(dump(QStringLiteral("T_Navi")), e.messages);
        // UniqueIdName and TabId are left out because the import draws them anew.
        QCOMPARE(dump(QStringLiteral("T_NaviFolderMaster"), {QStringLiteral("UniqueIdName")}), e.folders);
        QCOMPARE(dump(QStringLiteral("T_TabMaster"), {QStringLiteral("TabId")}), e.tabs);
        QCOMPARE(templateRows(), e.templates);
        QCOMPARE(dump(QStringLiteral("T_EvaluationTemplate")), e.evaluations);
        // Only the count is compared here.
        QCOMPARE(dump(QStringLiteral("T_DisplayMaster")).size(), e.sellers.size());
        QCOMPARE(dump(QStringLiteral("T_LoginId")), e.logins);
        QCOMPARE(dump(QStringLiteral("T_PersonalData")), e.personal);
        // Identifiers stay unique where the program relies on it.
        QCOMPARE(single(QStringLiteral("SELECT COUNT(DISTINCT UniqueIdName) = COUNT(*) FROM T_NaviFolderMaster")), QStringLiteral("1"));
        // Counts the (LoginId, TabId) pairs that occur more than once; it must be none.
        QCOMPARE(single(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM T_TabMaster GROUP BY LoginId, TabId HAVING COUNT(*) > 1)")),
                 QStringLiteral("0"));
        QCOMPARE(single(QStringLiteral("SELECT COUNT(DISTINCT NaviTemplateId) = COUNT(*) FROM T_NaviTemplate")), QStringLiteral("1"));
        // The text as written: CR LF, CP932's own characters, a character
        // beyond the basic plane, a text over several long-value pages.
        QCOMPARE(single(QStringLiteral("SELECT Message FROM T_Navi WHERE Aid=? AND Number=2"), {aid(3)}), messageText(3, 2));
        // Confirms the fixture's text holds U+FF5E, so the comparison above covers that character.
        QVERIFY(messageText(3, 2).contains(QChar(0xFF5E)));
        QCOMPARE(single(QStringLiteral("SELECT Name FROM T_DisplayMaster WHERE Id='seller_0'")), QStringLiteral("𠮷田㈱"));
        // The deal deleted from its page stays away; those marked deleted come along.
        QCOMPARE(single(QStringLiteral("SELECT COUNT(*) FROM T_BidData WHERE Aid=?"), {aid(17)}), QStringLiteral("0"));
        QCOMPARE(single(QStringLiteral("SELECT DeleteFlg FROM T_BidData WHERE Aid=?"), {aid(7)}), QStringLiteral("1"));
        // The message counts the lists read follow the messages.
        QCOMPARE(single(QStringLiteral("SELECT SUM(Total) FROM T_NaviCount")), single(QStringLiteral("SELECT COUNT(*) FROM T_Navi")));

        // Twice in a row: the second import adds nothing.
        const QString before = TestSupport::StoredRows();
        // A second import of the same file must find nothing to add, offer no password and leave
        // every stored row as it was.
        const Imported second = import(m_file);
        QVERIFY2(second.merged.ok, qPrintable(second.merged.message));
        QCOMPARE(second.merged.summary.rowsToAdd, 0);
        QVERIFY(second.merged.passwords.isEmpty());
        QCOMPARE(TestSupport::StoredRows(), before);

        // No password in the database, its journal or the log.
        qInstallMessageHandler(previous);
        // Closed before the scan so the database and journal files on disk are final; the current
        // folder is still this test's.
        Db::CloseMainDatabase();
        for (const QString &name : QDir().entryList(QDir::Files)) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            for (const QString &pw : {PasswordA, PasswordB}) {
                // Each password is searched as UTF-8 and as its UTF-16 code units in host byte
                // order, two bytes per unit.
                QVERIFY2(!bytes.contains(pw.toUtf8()) && !bytes.contains(QByteArray(reinterpret_cast<const char *>(pw.utf16()), pw.size() * 2)),
                         qPrintable(name));
            }
        }
        // No logged message may contain either password.
        for (const QString &line : std::as_const(g_log))
            QVERIFY(!line.contains(PasswordA) && !line.contains(PasswordB));
    }

    // A file that cannot be taken over is refused with its name and what was
    // found; the database stays as it was.
    void refusesWithoutChange_data()
    {
        // `kind` chooses how the file is spoilt; `found` is a fragment the refusal message must
        // contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("found");
        QTest::newRow("damaged data page") << "page" << "表 T_Navi のページ";
        QTest::newRow("damaged long-value page") << "long" << "表 T_Navi の長い文章を収めたページ";
        // The empty fragment is replaced by the test, since the numbers depend on the file.
        QTest::newRow("row count wrong") << "count" << QString();   // the numbers follow below
        QTest::newRow("cut short") << "cut" << "途中で切れています";
        QTest::newRow("no database") << "text" << "Accessのデータベース(.mdb)ではありません";
        QTest::newRow("Access 97") << "jet3" << "Access 97 (Jet 3)";
        QTest::newRow("encrypted Access 2007") << "encrypted" << "パスワードで暗号化された";
        QTest::newRow("another database") << "foreign" << "Tessalyのデータベースではありません（表 T_BidData と T_Navi がありません）";
        QTest::newRow("missing file") << "missing" << "が見つかりません";
    }
    void refusesWithoutChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, found);
        // Each kind gets its own folder and a filled database whose rows are snapshot for the
        // final comparison.
        openDatabase(m_dir.filePath(QStringLiteral("refused-") + kind));
        fill();
        const QString before = TestSupport::StoredRows();
        const QString file = QDir::current().filePath(QStringLiteral("old.mdb"));
        JetWriter::Layout layout;
        QVector<JetWriter::Table> tables = Tables();
        JetWriter::Options options;
        // The jet3 and encrypted rows write the file with other Options::version values.
        if (kind == QLatin1String("jet3"))
            options.version = 0;
        if (kind == QLatin1String("encrypted"))
            options.version = 2;
        // A file with only a Customers table, so the tables the check looks for are absent.
        if (kind == QLatin1String("foreign"))
            tables = {JetWriter::Table{QStringLiteral("Customers"), {{QStringLiteral("Name"), JetWriter::Type::Text, 50}},
                                       {{QStringLiteral("A")}}, {}, true, 0, {}}};
        // For "missing" nothing is written, so old.mdb does not exist.
        if (kind != QLatin1String("missing"))
            QVERIFY(JetWriter::Write(file, tables, options, &layout));
        // One page of random bytes from the global generator, so the spoilt content differs on
        // each run.
        QByteArray noise(JetWriter::PageSize, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        // Overwrites T_Navi's third data page, its second long-value page, or page 2 for the
        // encrypted file.
        if (kind == QLatin1String("page"))
            QVERIFY(JetWriter::SpoilPage(file, layout.tables[QStringLiteral("T_Navi")].dataPages[2], noise));
        if (kind == QLatin1String("long"))
            QVERIFY(JetWriter::SpoilPage(file, layout.tables[QStringLiteral("T_Navi")].longValuePages[1], noise));
        if (kind == QLatin1String("encrypted"))
            QVERIFY(JetWriter::SpoilPage(file, 2, noise));
        if (kind == QLatin1String("count")) {
            // The definition says one row more than the pages hold.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Reads the 32-bit value 16 bytes into T_BidData's definition page in host byte order
            // and raises it by one.
            const qint64 at = qint64(layout.tables[QStringLiteral("T_BidData")].definitionPage) * JetWriter::PageSize + 16;
            f.seek(at);
            quint32 rows = 0;
            f.read(reinterpret_cast<char *>(&rows), 4);
            ++rows;
            f.seek(at);
            f.write(reinterpret_cast<const char *>(&rows), 4);
            // If the page said 240, it now says 241, and the message must read 241 expected and
            // 240 read.
            found = QStringLiteral("表 T_BidData は %1 行のはずですが、読めたのは %2 行").arg(rows).arg(rows - 1);
        }
        if (kind == QLatin1String("cut"))
            QVERIFY(QFile(file).resize(QFileInfo(file).size() - 100));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            // WriteOnly truncates the file, which then holds only 500 copies of one line of text.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("これはただの文章です。\r\n").repeated(500));
        }
        // import() merges only after a successful read, so a refusal never reaches MdbMerge.
        const Imported i = import(file);
        QVERIFY(!i.read.ok);
        QVERIFY2(i.read.message.contains(found), qPrintable(i.read.message));
        // The message must name the file by its absolute path in native separators.
        QVERIFY2(i.read.message.contains(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())), qPrintable(i.read.message));
        QVERIFY(i.read.message.contains(QStringLiteral("何も取り込んでいません")));
        // The database must be exactly as before the attempt.
        QCOMPARE(TestSupport::StoredRows(), before);
    }

    // A stop while the rows are written leaves the database as it was.
    void stopUndoesEverything()
    {
        // Uses a filled database so that undoing must restore stored rows, not only remove new
        // ones.
        openDatabase(m_dir.filePath(QStringLiteral("stopped")));
        fill();
        const QString before = TestSupport::StoredRows();
        const JetFile::ReadResult read = JetFile::Read(m_file);
        QVERIFY(read.ok);
        std::atomic_bool stop{false};
        qint64 seen = 0;
        const MdbMerge::Result r = MdbMerge::Merge(read.contents, Tessaly::DatabaseFilePath(), &stop,
                                                   [&](qint64 done, qint64) {
                                                       seen = done;
                                                       if (done > 0)
                                                           stop = true;
                                                   });
        // A stopped merge reports stopped and not ok, and every row written before the stop is
        // gone.
        QVERIFY(r.stopped);
        QVERIFY(!r.ok);
        QVERIFY(seen > 0);
        QCOMPARE(TestSupport::StoredRows(), before);
        // A stop while reading ends the reader.
        std::atomic_bool stopRead{true};
        QVERIFY(JetFile::Read(m_file, &stopRead).stopped);
    }
};

QTEST_GUILESS_MAIN(TestMdbImport)
#include "tst_mdbimport.moc"

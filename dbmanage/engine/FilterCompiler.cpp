/*
 * Compiles the engine's filter and index-key expressions into SQLite SQL. The text is split into
 * tokens, a recursive-descent parser builds a tree of Nodes (checking each field through the
 * context's lookup and recording it), and the Compiler walks that tree into Values: an SQL
 * fragment with its bound values plus the operand's type, whether it may be NULL and whether its
 * text is right-trimmed. compileFilter demands a logical result and returns SQL with placeholders
 * unless the context asks for inline literals; compileKeyExpression always inlines and returns one
 * SQL term per semicolon-separated key. Every fault travels as an ExpressionFault and leaves as
 * EngineError InvalidExpression naming the expression.
 */
#include "dbmanage/engine/FilterCompiler.h"

#include "dbmanage/engine/Storage.h"

#include "dbmanage/engine/EngineError.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace twq::dbmanage {
namespace {

// Stored day numbers count from 30 Dec 1899; this is SQLite's julianday() of that midnight,
// which turns a day number into something its date functions read.
const QString julianOfDayZero = u"2415018.5"_s;
// The fraction of a day in a timestamp is milliseconds divided by this: 6 PM is 64800000 ms, which
// gives 0.75 days.
constexpr double msPerDay = 86400000.0;

// Parentheses and prefix operators nest the parser's recursion; trees deeper than this come
// from generated or hostile text, never from a filter a person wrote.
constexpr int maxNesting = 200;
// Each level of the tree is a level of parentheses in the SQL, and SQLite's parser takes only
// about thirty (its stack overflows beyond): deeper trees are refused here, with the
// expression, rather than there with SQLite's words.
constexpr int maxTreeDepth = 20;
// SQLite builds a run of AND/OR terms as a chain of pairs and refuses chains deeper than 1000.
constexpr int maxTreeHeight = 900;

// Carries the reason out of the parser and compiler; the entry points add the expression.
struct ExpressionFault
{
    QString reason;
};

// Every tokenizing, parsing and compiling fault goes through here, so one catch at each entry
// point can add the expression and the error code.
[[noreturn]] void fail(const QString &reason)
{
    throw ExpressionFault{reason};
}

// ---------------------------------------------------------------------------------------------
// Reading dates and times written as text

qint64 dayNumber(const QDate &date)
{
    // Literal dates are turned into day numbers through dateToDays.
    return dateToDays(date);
}

// The parts of the engine's date format ("MM/DD/CCYY"): which of the three numbers is the month,
// the day and the year, and whether the year carries its century.
struct DateLayout
{
    // The defaults match "MM/DD/CCYY": month first, day second, year third with its century.
    int month = 0;
    int day = 1;
    int year = 2;
    bool century = true;
};

// Counts the runs of letters in the format; a run of C and Y letters is one year run, and any
// other run repeats a single letter. "DD.MM.YY" gives day 0, month 1, year 2 and no century; a
// format with other than three runs, or lacking any of the three parts, keeps the defaults.
DateLayout dateLayout(const QString &format)
{
    DateLayout layout;
    const QString f = format.toUpper();
    int index = 0;
    int month = -1, day = -1, year = -1;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        if (!c.isLetter()) {
            ++i;
            continue;
        }
        const bool yearRun = c == u'C' || c == u'Y';
        while (i < f.size() && (yearRun ? (f.at(i) == u'C' || f.at(i) == u'Y') : f.at(i) == c))
            ++i;
        if (yearRun)
            year = index;
        else if (c == u'M')
            month = index;
        else if (c == u'D')
            day = index;
        // Each run takes the next slot even if its letter is none of M, D, C or Y; such a run
        // leaves one part unset, so the fallback applies.
        ++index;
    }
    // A format we cannot read falls back to the one the programs set.
    if (index != 3 || month < 0 || day < 0 || year < 0)
        return layout;
    layout.month = month;
    layout.day = day;
    layout.year = year;
    // The year carries its century when the format has a C or four Ys; "YY" alone means two-digit
    // years.
    layout.century = f.contains(u'C') || f.contains(u"YYYY"_s);
    return layout;
}

// "YYYY-MM-DD", "YYYYMMDD" or the context's date format.
std::optional<QDate> readDate(const QString &text, const QString &format)
{
    // The ISO and compact yyyymmdd forms are tried first and win whatever the configured format,
    // so "20240131" always reads as year, month, day.
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    // Slash, dot or hyphen separates the three parts; each part may have one to four digits here
    // and is checked against the layout below.
    static const QRegularExpression local(u"^(\\d{1,4})[/.-](\\d{1,4})[/.-](\\d{1,4})$"_s);

    const QString t = text.trimmed();
    QRegularExpressionMatch m = iso.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    m = local.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const DateLayout layout = dateLayout(format);
    // Capture groups count from 1, hence the +1 on the layout's zero-based slots.
    const QString yearText = m.captured(layout.year + 1);
    int year = yearText.toInt();
    if (layout.century) {
        if (yearText.size() != 4)
            return std::nullopt;
    } else {
        if (yearText.size() != 2)
            return std::nullopt;
        // Without a century a two-digit year pivots at 50: "49" becomes 2049 and "50" becomes
        // 1950; with a century the year must have exactly four digits.
        year += year < 50 ? 2000 : 1900;
    }
    // Month and day may not be longer than two digits; QDate then turns values such as month 13 or
    // day 40 into an invalid date, which is refused.
    if (m.captured(layout.month + 1).size() > 2 || m.captured(layout.day + 1).size() > 2)
        return std::nullopt;
    const QDate date(year, m.captured(layout.month + 1).toInt(), m.captured(layout.day + 1).toInt());
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// "hh:mm[:ss[.zzz]]" with an optional AM/PM; returns milliseconds since midnight.
std::optional<qint64> readTime(const QString &text)
{
    // Hours of one or two digits, minutes and seconds of two, up to three fraction digits, then an
    // optional A or P with or without M.
    static const QRegularExpression time(u"^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?\\s*([AaPp][Mm]?)?$"_s);
    const QRegularExpressionMatch m = time.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The fraction is padded on the right: ".5" means 500 ms, not 5.
    const int ms = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, u'0').toInt();
    const QString half = m.captured(5).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM becomes hour 0, 12 PM stays 12 and 1 PM becomes 13; once AM or PM is given, hours
        // outside 1 to 12 are refused.
        hour = hour % 12 + (half.startsWith(u'P') ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For example 1:30 PM gives (13 * 60 + 30) * 60 * 1000 = 48600000 ms.
    return ((hour * 60 + minute) * 60 + second) * qint64(1000) + ms;
}

// A date, optionally followed by a blank (or ISO's "T") and a time; returns fractional days.
std::optional<double> readTimestamp(const QString &text, const QString &format)
{
    // An ISO date may be joined to its time by T or blanks; otherwise the first blank-free word is
    // the date and the rest, if any, must be a time.
    static const QRegularExpression isoWithTime(u"^(\\d{4}-\\d{1,2}-\\d{1,2})[T\\s]\\s*(.*)$"_s);
    static const QRegularExpression dateThenRest(u"^(\\S+)\\s*(.*)$"_s);
    const QString t = text.trimmed();
    QRegularExpressionMatch m = isoWithTime.match(t);
    if (!m.hasMatch())
        m = dateThenRest.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<QDate> date = readDate(m.captured(1), format);
    if (!date)
        return std::nullopt;
    qint64 ms = 0;
    if (!m.captured(2).isEmpty()) {
        const std::optional<qint64> time = readTime(m.captured(2));
        if (!time)
            return std::nullopt;
        ms = *time;
    }
    // Day number and fraction add up: a date of day number N at 6 PM gives N + 0.75.
    return double(dayNumber(*date)) + double(ms) / msPerDay;
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok { End, Number, String, Word, DotWord, Op, LParen, RParen, Comma, Semicolon };

struct Token
{
    Tok kind = Tok::End;
    QString text;  // string contents, number text, word, upper-cased dot word, operator
    // The token's zero-based index in the expression; messages show it one-based through
    // position().
    qsizetype pos = 0;
};

QString position(qsizetype index)
{
    return QString::number(index + 1);
}

// Names a token for error messages; dot words get their dots back, since the token keeps only the
// upper-cased word.
QString describe(const Token &t)
{
    if (t.kind == Tok::End)
        return u"end of expression"_s;
    if (t.kind == Tok::String)
        return u"text \"%1\" at position %2"_s.arg(t.text, position(t.pos));
    const QString shown = t.kind == Tok::DotWord ? u'.' + t.text + u'.' : t.text;
    return u"\"%1\" at position %2"_s.arg(shown, position(t.pos));
}

// Splits the expression into tokens and ends the list with an End token positioned just past the
// text, so the parser always finds an End to stop at.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto isDigit = [&](qsizetype k) { return k < n && s.at(k).isDigit(); };
    while (i < n) {
        const QChar c = s.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Double or single quotes open text, which must close with the same character; e.g.
        // 'It\'s' holds It's.
        if (c == u'"' || c == u'\'') {
            // A backslash before the closing quote character makes that quote part of the text;
            // every other backslash is an ordinary character.
            QString text;
            bool closed = false;
            for (++i; i < n; ++i) {
                const QChar d = s.at(i);
                if (d == u'\\' && i + 1 < n && s.at(i + 1) == c) {
                    text += c;
                    ++i;
                } else if (d == c) {
                    closed = true;
                    ++i;
                    break;
                } else {
                    text += d;
                }
            }
            if (!closed)
                fail(u"unterminated text starting at position %1"_s.arg(position(start)));
            out.push_back({Tok::String, text, start});
            continue;
        }
        // A number is digits with at most one dot that is followed by a digit, or a dot followed
        // by digits (".5"); the token holds no sign or exponent.
        if (c.isDigit() || (c == u'.' && isDigit(i + 1))) {
            while (isDigit(i))
                ++i;
            // "5.and." is 5 followed by .and., so a dot belongs to the number only before a digit.
            if (i < n && s.at(i) == u'.' && isDigit(i + 1)) {
                ++i;
                while (isDigit(i))
                    ++i;
            }
            out.push_back({Tok::Number, s.mid(start, i - start), start});
            continue;
        }
        // Any other dot must open a dot word: letters closed by a second dot, as in .and. or .T.;
        // the word is stored upper-cased without its dots.
        if (c == u'.') {
            qsizetype j = i + 1;
            while (j < n && s.at(j).isLetter())
                ++j;
            if (j > i + 1 && j < n && s.at(j) == u'.') {
                out.push_back({Tok::DotWord, s.mid(i + 1, j - i - 1).toUpper(), start});
                i = j + 1;
                continue;
            }
            fail(u"unexpected \".\" at position %1"_s.arg(position(start)));
        }
        if (c.isLetter() || c == u'_') {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == u'_'))
                ++i;
            out.push_back({Tok::Word, s.mid(start, i - start), start});
            continue;
        }
        // Two-character operators are matched before single ones, so "<=" is not read as "<" then
        // "=".
        static const QStringList twoChar{u"=="_s, u"<>"_s, u"!="_s, u"<="_s, u">="_s};
        const QString pair = s.mid(i, 2);
        if (twoChar.contains(pair)) {
            out.push_back({Tok::Op, pair, start});
            i += 2;
            continue;
        }
        // Single characters become parenthesis, comma, semicolon or operator tokens; any other
        // character is an error naming its position.
        Tok kind = Tok::Op;
        switch (c.unicode()) {
        case u'(': kind = Tok::LParen; break;
        case u')': kind = Tok::RParen; break;
        case u',': kind = Tok::Comma; break;
        case u';': kind = Tok::Semicolon; break;
        case u'=':
        case u'<':
        case u'>':
        case u'#':
        case u'!':
        case u'$':
        case u'+':
        case u'-':
        case u'*':
        case u'/': break;
        default: fail(u"unexpected character \"%1\" at position %2"_s.arg(QString(c), position(start)));
        }
        out.push_back({kind, QString(c), start});
        ++i;
    }
    out.push_back({Tok::End, {}, n});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Syntax tree

struct Node
{
    enum class Kind { Number, String, Logical, Null, Field, Not, And, Or, Compare, Arith, Negate, Call };
    Kind kind = Kind::Null;
    qsizetype pos = 0;
    QString op;    // operator, or the upper-cased function name
    QString text;  // contents of a string literal, digits of a number
    bool truth = false;
    FieldDef field;
    std::vector<std::unique_ptr<Node>> kids;
    int depth = 1;   // levels of nodes
    int height = 1;  // levels of the expression SQLite makes of it (a run of n terms: n - 1)
};
using NodePtr = std::unique_ptr<Node>;

// Builds a node and measures it from its kids before taking them: depth is one more than the
// deepest kid, and height adds to the tallest kid one level per extra term of a run. An OR of
// three leaf terms has depth 2 and height 1 + 2 = 3, a binary node over two leaves height 2;
// passing either limit ends the parse.
NodePtr makeNode(Node::Kind kind, qsizetype pos, std::vector<NodePtr> kids = {})
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->pos = pos;
    for (const NodePtr &kid : kids) {
        node->depth = std::max(node->depth, kid->depth + 1);
        node->height = std::max(node->height, kid->height + std::max(1, int(kids.size()) - 1));
    }
    if (node->depth > maxTreeDepth || node->height > maxTreeHeight)
        fail(u"the expression is nested too deeply"_s);
    node->kids = std::move(kids);
    return node;
}

struct FunctionInfo
{
    QString name;
    int minArgs;
    int maxArgs;
};

// Looks names up case-insensitively in a fixed table of names and argument counts; the returned
// pointer points into that static table.
const FunctionInfo *findFunction(const QString &name)
{
    static const std::vector<FunctionInfo> functions{
        {u"EMPTY"_s, 1, 1}, {u"AT"_s, 2, 2},      {u"LEN"_s, 1, 1},    {u"RTRIM"_s, 1, 1},  {u"TRIM"_s, 1, 1},
        {u"LTRIM"_s, 1, 1}, {u"ALLTRIM"_s, 1, 1}, {u"UPPER"_s, 1, 1},  {u"LOWER"_s, 1, 1},  {u"SUBSTR"_s, 2, 3},
        {u"LEFT"_s, 2, 2},  {u"RIGHT"_s, 2, 2},   {u"STOD"_s, 1, 1},   {u"DTOS"_s, 1, 1},   {u"CTOD"_s, 1, 1},
        {u"CTOTS"_s, 1, 1}, {u"IIF"_s, 3, 3},     {u"YEAR"_s, 1, 1},   {u"MONTH"_s, 1, 1},  {u"DAY"_s, 1, 1},
        {u"VAL"_s, 1, 1},   {u"STR"_s, 1, 3},     {u"IFNULL"_s, 2, 2}, {u"ISNULL"_s, 1, 1},
    };
    const QString upper = name.toUpper();
    for (const FunctionInfo &f : functions) {
        if (f.name == upper)
            return &f;
    }
    return nullptr;
}

class Parser
{
public:
    // The text is tokenized at construction, so a tokenizing fault is thrown from the constructor;
    // fields met while parsing are appended to the caller's list.
    Parser(const QString &text, const FieldLookup &lookup, QStringList &fieldsUsed)
        : m_tokens(tokenize(text)), m_lookup(lookup), m_fieldsUsed(fieldsUsed)
    {}

    // A whole filter: one expression and nothing after it.
    NodePtr parseExpression()
    {
        if (peek().kind == Tok::End)
            fail(u"the expression is empty"_s);
        NodePtr root = orExpr();
        expectEnd();
        return root;
    }

    // Index keys: expressions separated by semicolons, such as "UPPER(Name); Code", each becoming
    // one term.
    std::vector<NodePtr> parseKeyList()
    {
        if (peek().kind == Tok::End)
            fail(u"the expression is empty"_s);
        std::vector<NodePtr> terms;
        terms.push_back(orExpr());
        while (peek().kind == Tok::Semicolon) {
            next();
            terms.push_back(orExpr());
        }
        expectEnd();
        return terms;
    }

private:
    // Counts recursion for one nesting level; see maxNesting.
    class Nest
    {
    public:
        // Raises the shared level on construction and lowers it on destruction, so only the active
        // recursion counts; passing maxNesting ends the parse.
        explicit Nest(int &level) : m_level(level)
        {
            if (++m_level > maxNesting)
                fail(u"the expression is nested too deeply"_s);
        }
        ~Nest() { --m_level; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        int &m_level;
    };

    const Token &peek() const { return m_tokens[m_pos]; }
    const Token &next() { return m_tokens[m_pos++]; }

    [[noreturn]] void unexpected() const { fail(u"unexpected "_s + describe(peek())); }

    void expectEnd() const
    {
        if (peek().kind != Tok::End)
            unexpected();
    }

    // .and. and AND, .or. and OR, .not. and NOT, any case.
    bool atKeyword(const QString &word) const
    {
        // Plain words and dot words both match, so .AND., and and And are the same keyword.
        const Token &t = peek();
        return (t.kind == Tok::DotWord || t.kind == Tok::Word) && t.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool atOp(const QString &op) const { return peek().kind == Tok::Op && peek().text == op; }

    NodePtr binary(Node::Kind kind, qsizetype pos, const QString &op, NodePtr left, NodePtr right)
    {
        std::vector<NodePtr> kids;
        kids.push_back(std::move(left));
        kids.push_back(std::move(right));
        NodePtr node = makeNode(kind, pos, std::move(kids));
        node->op = op;
        return node;
    }

    // A run of .or. (or of .and.) terms is one node with a kid per term, not a chain of
    // pairs: a filter of a hundred terms would otherwise nest a hundred levels deep in SQL,
    // beyond what SQLite's parser takes.
    NodePtr orExpr()
    {
        // Every parenthesised group and every function argument re-enters here, so this is where
        // their nesting is counted.
        Nest nest(m_nesting);
        NodePtr first = andExpr();
        if (!atKeyword(u"OR"_s))
            return first;
        const qsizetype pos = peek().pos;
        std::vector<NodePtr> kids;
        kids.push_back(std::move(first));
        while (atKeyword(u"OR"_s)) {
            next();
            kids.push_back(andExpr());
        }
        return makeNode(Node::Kind::Or, pos, std::move(kids));
    }

    // Precedence from loosest to tightest: OR, AND, NOT, one comparison, + and -, * and /, the
    // unary sign, then primaries.
    NodePtr andExpr()
    {
        NodePtr first = notExpr();
        if (!atKeyword(u"AND"_s))
            return first;
        const qsizetype pos = peek().pos;
        std::vector<NodePtr> kids;
        kids.push_back(std::move(first));
        while (atKeyword(u"AND"_s)) {
            next();
            kids.push_back(notExpr());
        }
        return makeNode(Node::Kind::And, pos, std::move(kids));
    }

    NodePtr notExpr()
    {
        // NOT and ! apply to another NOT expression, so "NOT NOT a" nests, each level counting
        // toward maxNesting.
        if (atKeyword(u"NOT"_s) || atOp(u"!"_s)) {
            Nest nest(m_nesting);
            const qsizetype pos = next().pos;
            std::vector<NodePtr> kids;
            kids.push_back(notExpr());
            return makeNode(Node::Kind::Not, pos, std::move(kids));
        }
        return relExpr();
    }

    static bool isComparison(const Token &t)
    {
        // $ is among the comparison operators, so "ab" $ Name parses at the same level as =.
        static const QStringList ops{u"="_s, u"=="_s, u"<>"_s, u"!="_s, u"#"_s,
                                     u"<"_s, u"<="_s, u">"_s,  u">="_s, u"$"_s};
        return t.kind == Tok::Op && ops.contains(t.text);
    }

    NodePtr relExpr()
    {
        NodePtr left = addExpr();
        if (!isComparison(peek()))
            return left;
        const Token &op = next();
        // After one comparison another is refused: "a < b < c" is an error rather than a
        // comparison of a logical with c.
        NodePtr node = binary(Node::Kind::Compare, op.pos, op.text, std::move(left), addExpr());
        if (isComparison(peek()))
            fail(u"comparisons cannot be chained ("_s + describe(peek()) + u')');
        return node;
    }

    NodePtr addExpr()
    {
        // Operators of one level fold to the left: a - b - c becomes (a - b) - c.
        NodePtr left = mulExpr();
        while (atOp(u"+"_s) || atOp(u"-"_s)) {
            const Token &op = next();
            left = binary(Node::Kind::Arith, op.pos, op.text, std::move(left), mulExpr());
        }
        return left;
    }

    NodePtr mulExpr()
    {
        NodePtr left = unary();
        while (atOp(u"*"_s) || atOp(u"/"_s)) {
            const Token &op = next();
            left = binary(Node::Kind::Arith, op.pos, op.text, std::move(left), unary());
        }
        return left;
    }

    NodePtr unary()
    {
        // A leading + is dropped and a - becomes a Negate node; signs may repeat, as in "- -5".
        if (atOp(u"-"_s) || atOp(u"+"_s)) {
            Nest nest(m_nesting);
            const Token &op = next();
            NodePtr operand = unary();
            if (op.text == u"+"_s)
                return operand;
            std::vector<NodePtr> kids;
            kids.push_back(std::move(operand));
            return makeNode(Node::Kind::Negate, op.pos, std::move(kids));
        }
        return primary();
    }

    NodePtr primary()
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::Number: {
            NodePtr node = makeNode(Node::Kind::Number, t.pos);
            node->text = next().text;
            return node;
        }
        case Tok::String: {
            NodePtr node = makeNode(Node::Kind::String, t.pos);
            node->text = next().text;
            return node;
        }
        case Tok::DotWord:
            // .T. and .Y. are true, .F. and .N. false; any other dot word here is an error.
            if (t.text == u"T"_s || t.text == u"Y"_s || t.text == u"F"_s || t.text == u"N"_s) {
                NodePtr node = makeNode(Node::Kind::Logical, t.pos);
                node->truth = t.text == u"T"_s || t.text == u"Y"_s;
                next();
                return node;
            }
            unexpected();
        case Tok::LParen: {
            next();
            // Parentheses only group: they add no node, and the group's nesting is counted in
            // orExpr.
            NodePtr inner = orExpr();
            if (peek().kind != Tok::RParen)
                fail(u"missing \")\" before "_s + describe(peek()));
            next();
            return inner;
        }
        case Tok::Word: return word();
        default: unexpected();
        }
    }

    NodePtr word()
    {
        const Token &t = next();
        const QString upper = t.text.toUpper();
        // A keyword where an operand belongs is refused; stepping back makes the message point at
        // the keyword itself.
        if (upper == u"AND"_s || upper == u"OR"_s || upper == u"NOT"_s) {
            --m_pos;
            unexpected();
        }
        // Any word followed by "(" is a function call, so this check comes before TRUE, FALSE and
        // NULL.
        if (peek().kind == Tok::LParen)
            return call(t);
        if (upper == u"TRUE"_s || upper == u"FALSE"_s) {
            NodePtr node = makeNode(Node::Kind::Logical, t.pos);
            node->truth = upper == u"TRUE"_s;
            return node;
        }
        if (upper == u"NULL"_s)
            return makeNode(Node::Kind::Null, t.pos);
        // Any other word must be a field the lookup knows; with no lookup every such word is
        // unknown. The lookup's name, not the typed text, is recorded once in the fields-used
        // list.
        std::optional<FieldDef> field = m_lookup ? m_lookup(t.text) : std::nullopt;
        if (!field)
            fail(u"unknown field \"%1\""_s.arg(t.text));
        if (!m_fieldsUsed.contains(field->name))
            m_fieldsUsed.append(field->name);
        NodePtr node = makeNode(Node::Kind::Field, t.pos);
        node->field = *field;
        return node;
    }

    NodePtr call(const Token &name)
    {
        const FunctionInfo *info = findFunction(name.text);
        if (!info)
            fail(u"unknown function \"%1\""_s.arg(name.text));
        next();  // (
        std::vector<NodePtr> args;
        if (peek().kind != Tok::RParen) {
            args.push_back(orExpr());
            while (peek().kind == Tok::Comma) {
                next();
                args.push_back(orExpr());
            }
        }
        if (peek().kind != Tok::RParen)
            fail(u"missing \")\" of %1( before %2"_s.arg(info->name, describe(peek())));
        next();
        const int count = int(args.size());
        // Argument counts are checked against the table: SUBSTR(a) reports "SUBSTR takes 2 to 3
        // argument(s), not 1".
        if (count < info->minArgs || count > info->maxArgs) {
            const QString wanted = info->minArgs == info->maxArgs ? QString::number(info->minArgs)
                                                                  : u"%1 to %2"_s.arg(info->minArgs).arg(info->maxArgs);
            fail(u"%1 takes %2 argument(s), not %3"_s.arg(info->name, wanted).arg(count));
        }
        NodePtr node = makeNode(Node::Kind::Call, name.pos, std::move(args));
        // The node keeps the table's upper-case name, which the Compiler's call() matches on.
        node->op = info->name;
        return node;
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    int m_nesting = 0;
    const FieldLookup &m_lookup;
    QStringList &m_fieldsUsed;
};

// ---------------------------------------------------------------------------------------------
// SQL generation

// A piece of SQL with the values of its placeholders, so that pieces can be combined (and
// repeated) while the values stay in placeholder order.
struct Frag
{
    QString sql;
    QVariantList binds;
};

// Joining SQL also joins binds in the same left-to-right order, so each ? keeps its value however
// fragments are nested or repeated; RIGHT writes its text operand twice, and that operand's binds
// appear twice.
Frag operator+(Frag a, const Frag &b)
{
    a.sql += b.sql;
    a.binds += b.binds;
    return a;
}
Frag operator+(Frag a, const QString &s)
{
    a.sql += s;
    return a;
}
Frag operator+(Frag a, QChar c)
{
    a.sql += c;
    return a;
}
// Plain text put in front carries no binds, so the fragment's binds stay as they were.
Frag operator+(const QString &s, Frag a)
{
    a.sql.prepend(s);
    return a;
}

// Types of compiled operands; Null is the type of a bare Null until unify gives it the other
// operand's type.
enum class VType { Text, Number, Date, Timestamp, Time, Logical, Blob, Null };

QString typeName(VType t)
{
    switch (t) {
    case VType::Text: return u"text"_s;
    case VType::Number: return u"number"_s;
    case VType::Date: return u"date"_s;
    case VType::Timestamp: return u"timestamp"_s;
    case VType::Time: return u"time"_s;
    case VType::Logical: return u"logical"_s;
    case VType::Blob: return u"binary"_s;
    case VType::Null: return u"Null"_s;
    }
    return {};
}

bool isTemporal(VType t)
{
    return t == VType::Date || t == VType::Timestamp || t == VType::Time;
}

// A compiled operand. A NULL in a text value stands for the empty text (the data has no other
// notion of it); in a logical value it stands for false; elsewhere it is "no value".
struct Value
{
    Frag f;
    VType type = VType::Null;
    // Set when the SQL may yield NULL, so users of the value wrap it in coalesce where NULL must
    // read as empty text or false.
    bool nullable = false;
    bool trimmed = true;            // text known to have no trailing blanks
    bool nullLiteral = false;       // Null, or an empty date such as CTOD("")
    // Points into the syntax tree so that text literals can be reread at compile time as dates or
    // wildcards; the tree must outlive the Value.
    const Node *literal = nullptr;  // set for string, number and logical literals
};

class Compiler
{
public:
    // Literals are bound as ? placeholders unless inlineLiterals asks for SQL text.
    Compiler(const ExpressionContext &context, bool inlineLiterals)
        : m_dateFormat(context.dateFormat), m_inline(inlineLiterals)
    {}

    Value value(const Node &n)
    {
        switch (n.kind) {
        case Node::Kind::Number: return number(n);
        case Node::Kind::String: {
            Value v = make(literal(n.text), VType::Text);
            // Only a trailing blank makes a literal count as untrimmed; leading blanks do not.
            v.trimmed = !n.text.endsWith(u' ');
            v.literal = &n;
            return v;
        }
        case Node::Kind::Logical: {
            // Logical literals become the numbers 1 or 0.
            Value v = make(literal(qint64(n.truth ? 1 : 0)), VType::Logical);
            v.literal = &n;
            return v;
        }
        case Node::Kind::Null: {
            Value v = make({u"NULL"_s, {}}, VType::Null, true);
            v.nullLiteral = true;
            return v;
        }
        case Node::Kind::Field: return field(n.field);
        case Node::Kind::Not: return negation(condition(*n.kids[0]));
        case Node::Kind::And:
        case Node::Kind::Or: {
            const QString op = n.kind == Node::Kind::And ? u" AND "_s : u" OR "_s;
            Value all = condition(*n.kids[0]);
            for (size_t i = 1; i < n.kids.size(); ++i) {
                const Value next = condition(*n.kids[i]);
                // Terms are joined flat and the whole run is parenthesised once, matching the
                // height makeNode measured; the run may be NULL if any term may.
                all = make(all.f + op + next.f, VType::Logical, all.nullable || next.nullable);
            }
            return make(u"("_s + all.f + u")"_s, VType::Logical, all.nullable);
        }
        case Node::Kind::Compare: return compare(n);
        case Node::Kind::Arith: return arithmetic(n);
        case Node::Kind::Negate: {
            const Node &kid = *n.kids[0];
            // Negating a number literal folds the sign into it, so -9223372036854775808 still
            // reads as an integer and -5 binds as -5 or inlines as (-5).
            if (kid.kind == Node::Kind::Number)
                return number(kid, true);
            const Value v = value(kid);
            if (v.type != VType::Number)
                fail(u"cannot negate a %1 at position %2"_s.arg(typeName(v.type)).arg(n.pos + 1));
            // Only numbers can be negated; -Name with Name a text field fails.
            return make(u"(- "_s + v.f + u")"_s, VType::Number, v.nullable);
        }
        case Node::Kind::Call: return call(n);
        }
        fail(u"unsupported expression"_s);
    }

    // Any node used as a condition must compile to a logical value; 1 + 2 as a filter fails with
    // "a number is not a condition".
    Value condition(const Node &n)
    {
        Value v = value(n);
        if (v.type != VType::Logical)
            fail(u"a %1 is not a condition (position %2)"_s.arg(typeName(v.type)).arg(n.pos + 1));
        return v;
    }

private:
    static Value make(const Frag &f, VType type, bool nullable = false)
    {
        Value v;
        v.f = f;
        v.type = type;
        v.nullable = nullable;
        return v;
    }

    // A literal value: a placeholder with its bound value, or (for index definitions) SQL text.
    Frag literal(const QVariant &v) const
    {
        if (!m_inline)
            return {u"?"_s, {v}};
        // Inline text is single-quoted with embedded quotes doubled, so O'Brien becomes
        // 'O''Brien'; a NUL character is refused.
        if (v.typeId() == QMetaType::QString) {
            QString text = v.toString();
            if (text.contains(QChar(u'\0')))
                fail(u"a text literal holds a NUL character"_s);
            return {u'\'' + text.replace(u'\'', u"''"_s) + u'\'', {}};
        }
        QString number = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                         : QString::number(v.toLongLong());
        // Whole-valued doubles get ".0" so the inline SQL stays a real number: 2.0 prints as "2"
        // and is written 2.0.
        if (v.typeId() == QMetaType::Double && !number.contains(u'.') && !number.contains(u'e'))
            number += u".0"_s;
        // Parenthesised so that "a - -1" can never become the comment "a --1".
        if (number.startsWith(u'-'))
            number = u'(' + number + u')';
        return {number, {}};
    }

    Value number(const Node &n, bool negative = false) const
    {
        // Digits without a dot are tried as a 64-bit integer first; a dot, or a value too big for
        // qint64 such as twenty nines, falls back to double, and a double that does not parse or
        // is infinite is refused.
        const QString digits = negative ? u'-' + n.text : n.text;
        bool ok = false;
        QVariant v;
        if (!digits.contains(u'.'))
            v = digits.toLongLong(&ok);
        if (!ok) {
            const double d = digits.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                fail(u"number %1 at position %2 is out of range"_s.arg(n.text, position(n.pos)));
            v = d;
        }
        Value out = make(literal(v), VType::Number);
        out.literal = &n;
        return out;
    }

    static Value field(const FieldDef &def)
    {
        QString quoted = def.name;
        // The name is double-quoted with inner quotes doubled. Fields start as nullable Blob, and
        // a type outside the recognised groups stays Blob, which compare refuses.
        Value v = make({u'"' + quoted.replace(u'"', u"\"\""_s) + u'"', {}}, VType::Blob, true);
        if (isTextType(def.type)) {
            v.type = VType::Text;
            // Other text fields count as right-trimmed, so comparisons need no rtrim() around
            // them.
            v.trimmed = def.type != FieldType::Memo;  // memos keep their blanks
        } else if (isDateType(def.type)) {
            v.type = VType::Date;
        } else if (isIntegerType(def.type) || isFloatType(def.type)) {
            v.type = VType::Number;
        } else if (def.type == FieldType::Timestamp) {
            v.type = VType::Timestamp;
        } else if (def.type == FieldType::Time) {
            v.type = VType::Time;
        } else if (def.type == FieldType::Logical) {
            v.type = VType::Logical;
        }
        return v;
    }

    // NOT in two-valued logic: a condition that could not be decided (NULL) was false, so its
    // negation is true.
    static Value negation(const Value &c)
    {
        // A nullable condition is coalesced to 0 first, so NOT over a NULL yields true rather than
        // NULL, and the result is never nullable.
        if (c.nullable)
            return make(u"(NOT coalesce("_s + c.f + u", 0))"_s, VType::Logical);
        return make(u"(NOT "_s + c.f + u")"_s, VType::Logical);
    }

    // Both helpers add coalesce only when the operand may be NULL, keeping the SQL short
    // otherwise.
    static Frag orEmptyText(const Value &v) { return v.nullable ? u"coalesce("_s + v.f + u", '')"_s : v.f; }
    static Frag orFalse(const Value &v) { return v.nullable ? u"coalesce("_s + v.f + u", 0)"_s : v.f; }

    // Reads a text literal standing next to a date, timestamp or time operand as that type.
    Value asTemporal(const Value &text, VType target) const
    {
        // The text is read at compile time: blank text becomes a NULL of the target type, a time
        // becomes milliseconds since midnight, a timestamp fractional days and a date its day
        // number, each as a literal; unreadable text fails with its position.
        const QString t = text.literal->text;
        const QString pos = position(text.literal->pos);
        if (t.trimmed().isEmpty()) {
            Value v = make({u"NULL"_s, {}}, target, true);
            v.nullLiteral = true;
            return v;
        }
        if (target == VType::Time) {
            const std::optional<qint64> ms = readTime(t);
            if (!ms)
                fail(u"\"%1\" at position %2 is not a time"_s.arg(t, pos));
            return make(literal(*ms), VType::Time);
        }
        if (target == VType::Timestamp) {
            const std::optional<double> days = readTimestamp(t, m_dateFormat);
            if (!days)
                fail(u"\"%1\" at position %2 is not a date or timestamp"_s.arg(t, pos));
            return make(literal(*days), VType::Timestamp);
        }
        const std::optional<QDate> date = readDate(t, m_dateFormat);
        if (!date)
            fail(u"\"%1\" at position %2 is not a date"_s.arg(t, pos));
        return make(literal(dayNumber(*date)), VType::Date);
    }

    // Brings two operands to one type: Null takes the other's type, a text literal beside a
    // date reads as a date, and dates mix with timestamps (both are day counts).
    void unify(Value &a, Value &b, qsizetype pos) const
    {
        // For example OrderDate = "01/31/2024" reads the text as a date under MM/DD/CCYY and then
        // compares day numbers; a text field compared with a number field fails as text with
        // number.
        if (a.type == VType::Text && a.literal && isTemporal(b.type))
            a = asTemporal(a, b.type);
        else if (b.type == VType::Text && b.literal && isTemporal(a.type))
            b = asTemporal(b, a.type);
        // Null adopts the other side's type, so Null = Null leaves both Null and compare reports
        // it.
        if (a.type == VType::Null)
            a.type = b.type;
        if (b.type == VType::Null)
            b.type = a.type;
        const auto dayCount = [](VType t) { return t == VType::Date || t == VType::Timestamp; };
        if (a.type != b.type && !(dayCount(a.type) && dayCount(b.type))) {
            fail(u"cannot combine %1 with %2 at position %3"_s.arg(typeName(a.type), typeName(b.type)).arg(pos + 1));
        }
    }

    Value compare(const Node &n)
    {
        const QString op = n.op;
        Value a = value(*n.kids[0]);
        Value b = value(*n.kids[1]);
        // $ skips unify: both sides must already be text, the left one the needle and the right
        // one the haystack.
        if (op == u"$"_s)
            return contains(a, b, n.pos);
        unify(a, b, n.pos);

        const bool equal = op == u"="_s || op == u"=="_s;
        const bool notEqual = op == u"<>"_s || op == u"!="_s || op == u"#"_s;
        // A Null literal turns = into IS NULL and <> into IS NOT NULL on the other side; ordering
        // against Null is refused.
        if (a.nullLiteral || b.nullLiteral) {
            if (a.nullLiteral && b.nullLiteral)
                fail(u"nothing to compare with Null at position %1"_s.arg(n.pos + 1));
            if (!equal && !notEqual)
                fail(u"Null can only be compared with = or <> (position %1)"_s.arg(n.pos + 1));
            const Value &x = a.nullLiteral ? b : a;
            return make(u"("_s + x.f + (equal ? u" IS NULL)"_s : u" IS NOT NULL)"_s), VType::Logical);
        }

        if (a.type == VType::Blob)
            fail(u"binary values cannot be compared (position %1)"_s.arg(n.pos + 1));
        // Text has its own rules for trailing blanks, wildcards and NULL.
        if (a.type == VType::Text)
            return compareText(op, a, b);

        // All spellings of equality map to SQL's = and <>; <, <=, > and >= pass through.
        const QString sqlOp = equal ? u"="_s : notEqual ? u"<>"_s : op;
        if (a.type == VType::Logical) {
            // NULL logical values count as false on both sides, so a NULL flag equals .F.
            return make(u"("_s + orFalse(a) + u' ' + sqlOp + u' ' + orFalse(b) + u")"_s, VType::Logical);
        }
        return relation(a.f, sqlOp, b.f, a.nullable || b.nullable);
    }

    // "a op b"; an undecided "<>" is true, being the negation of an undecided "=".
    static Value relation(const Frag &a, const QString &op, const Frag &b, bool nullable)
    {
        // Example: with Qty NULL, Qty <> 5 becomes (NOT coalesce((Qty = 5), 0)), which is true,
        // where a plain <> would give NULL and drop the row.
        if (op == u"<>"_s && nullable)
            return negation(relation(a, u"="_s, b, true));
        return make(u"("_s + a + u' ' + op + u' ' + b + u")"_s, VType::Logical, nullable);
    }

    Value compareText(const QString &op, const Value &a, const Value &b)
    {
        const bool equal = op == u"="_s || op == u"=="_s;
        const bool notEqual = op == u"<>"_s || op == u"!="_s || op == u"#"_s;
        const auto wildcard = [](const Value &v) { return v.literal && v.literal->text.endsWith(u'*'); };
        // "c*" means "begins with c"; "==" keeps the star literal.
        if (op != u"=="_s && (equal || notEqual) && (wildcard(b) || wildcard(a))) {
            const Value &subjectValue = wildcard(b) ? a : b;
            const QString prefix = (wildcard(b) ? b : a).literal->text.chopped(1);
            // A bare "*" has an empty prefix, so the subject is coalesced to empty text and the
            // result is marked never NULL.
            const Frag subject = prefix.isEmpty() ? orEmptyText(subjectValue) : subjectValue.f;
            Value starts = make(u"(instr("_s + subject + u", "_s + literal(prefix) + u") = 1)"_s, VType::Logical,
                                !prefix.isEmpty() && subjectValue.nullable);
            return equal ? starts : negation(starts);
        }

        // Stored text has no trailing blanks, so both sides are compared right-trimmed. A NULL
        // reads as empty text, which only matters when the other side may be empty too.
        const auto nonEmptyLiteral = [](const Value &v) { return v.literal && !v.literal->text.trimmed().isEmpty(); };
        // Literals lose their trailing blanks at compile time; other operands get rtrim unless
        // known trimmed. NULL is kept only for equality against a non-empty literal, where it
        // cannot match anyway; elsewhere it becomes empty text, so Name = "" matches NULL names.
        const auto side = [&](const Value &v, bool keepNull) {
            if (v.literal) {
                QString text = v.literal->text;
                while (text.endsWith(u' '))
                    text.chop(1);
                return std::pair(literal(text), false);
            }
            const Frag trimmed = v.trimmed ? v.f : u"rtrim("_s + v.f + u")"_s;
            if (keepNull || !v.nullable)
                return std::pair(trimmed, v.nullable);
            return std::pair(u"coalesce("_s + trimmed + u", '')"_s, false);
        };
        const bool equality = equal || notEqual;
        const auto [left, leftNull] = side(a, equality && nonEmptyLiteral(b));
        const auto [right, rightNull] = side(b, equality && nonEmptyLiteral(a));
        const QString sqlOp = equal ? u"="_s : notEqual ? u"<>"_s : op;
        // Name <> "Smith" with Name nullable goes through relation's NOT coalesce, so rows with a
        // NULL name are kept.
        return relation(left, sqlOp, right, leftNull || rightNull);
    }

    Value contains(const Value &needle, const Value &haystack, qsizetype pos)
    {
        if (needle.type != VType::Text || haystack.type != VType::Text)
            fail(u"$ needs two texts (position %1)"_s.arg(pos + 1));
        // Both sides read NULL as empty text, so "ab" $ Name becomes instr(coalesce(Name, ''),
        // 'ab') > 0 and is never NULL.
        return make(u"(instr("_s + orEmptyText(haystack) + u", "_s + orEmptyText(needle) + u") > 0)"_s, VType::Logical);
    }

    Value arithmetic(const Node &n)
    {
        const QString op = n.op;
        const Value a = value(*n.kids[0]);
        const Value b = value(*n.kids[1]);
        const bool nullable = a.nullable || b.nullable;
        const auto is = [](const Value &v, VType t) { return v.type == t; };
        const auto dayCount = [](const Value &v) { return v.type == VType::Date || v.type == VType::Timestamp; };
        const auto plain
            = [&](VType result) { return make(u"("_s + a.f + u' ' + op + u' ' + b.f + u")"_s, result, nullable); };

        // + joins two texts with ||, each NULL read as empty; it also adds numbers, and moves a
        // date or timestamp by a number of days, keeping the day-count type.
        if (op == u"+"_s) {
            if (is(a, VType::Text) && is(b, VType::Text)) {
                Value v = make(u"("_s + orEmptyText(a) + u" || "_s + orEmptyText(b) + u")"_s, VType::Text);
                v.trimmed = a.trimmed && b.trimmed;
                return v;
            }
            if (is(a, VType::Number) && is(b, VType::Number))
                return plain(VType::Number);
            if (dayCount(a) && is(b, VType::Number))
                return plain(a.type);
            if (is(a, VType::Number) && dayCount(b))
                return plain(b.type);
        } else if (op == u"-"_s) {
            if (is(a, VType::Number) && is(b, VType::Number))
                return plain(VType::Number);
            if (dayCount(a) && is(b, VType::Number))
                return plain(a.type);
            // Subtracting two day counts gives days: a timestamp at noon minus the date of that
            // same day gives 0.5.
            if (dayCount(a) && dayCount(b))
                return plain(VType::Number);
        } else if (is(a, VType::Number) && is(b, VType::Number)) {
            // Division is always fractional, as in the expression language, never SQL's integer one.
            if (op == u"/"_s)
                return make(u"(CAST("_s + a.f + u" AS REAL) / "_s + b.f + u")"_s, VType::Number, nullable);
            // * and / take only numbers; any pairing not matched above falls through to the error,
            // text - text for one.
            return plain(VType::Number);
        }
        fail(
            u"cannot apply %1 to %2 and %3 (position %4)"_s.arg(op, typeName(a.type), typeName(b.type)).arg(n.pos + 1));
    }

    Value argument(const Node &call, int index, VType wanted)
    {
        Value v = value(*call.kids[std::size_t(index)]);
        // A Null literal takes the wanted type and a timestamp passes where a date is wanted; any
        // other type must match exactly.
        if (v.type == VType::Null && v.nullLiteral)
            v.type = wanted;
        if (v.type != wanted && !(wanted == VType::Date && v.type == VType::Timestamp)) {
            fail(u"argument %1 of %2 must be a %3, not a %4"_s.arg(index + 1).arg(call.op, typeName(wanted),
                                                                                  typeName(v.type)));
        }
        return v;
    }

    static void requireTextLiteral(const Node &call, int index)
    {
        // CTOD and CTOTS convert at compile time, so their argument must be a quoted literal, not
        // a field or expression.
        const Node &arg = *call.kids[std::size_t(index)];
        if (arg.kind != Node::Kind::String)
            fail(u"%1 needs a text literal as argument %2"_s.arg(call.op).arg(index + 1));
    }

    static Frag datePart(const QString &format, const Value &d)
    {
        // Adding the julian day of day zero turns a day number into a julian day strftime reads,
        // so day 0 reads as 30 Dec 1899.
        return u"strftime('"_s + format + u"', "_s + d.f + u" + "_s + julianOfDayZero + u")"_s;
    }

    static Value makeText(const Frag &f, bool nullable, bool trimmed)
    {
        Value v = make(f, VType::Text, nullable);
        v.trimmed = trimmed;
        return v;
    }

    Value call(const Node &n)
    {
        const QString &name = n.op;
        const int count = int(n.kids.size());

        if (name == u"EMPTY"_s) {
            const Value v = value(*n.kids[0]);
            // True for Null itself, for text that is blank after trimming blanks, tabs and line
            // breaks, for a NULL time, for a NULL or zero-length blob, and for NULL or 0 in other
            // types, such as a false logical or day number 0.
            switch (v.type) {
            case VType::Null: return make({u"1"_s, {}}, VType::Logical);
            case VType::Text:
                return make(u"(coalesce(trim("_s + v.f + u", char(32, 9, 10, 13)), '') = '')"_s, VType::Logical);
            case VType::Time:  // midnight is a time like any other
                return make(u"("_s + v.f + u" IS NULL)"_s, VType::Logical);
            case VType::Blob: return make(u"(coalesce(length("_s + v.f + u"), 0) = 0)"_s, VType::Logical);
            default: return make(u"(coalesce("_s + v.f + u", 0) = 0)"_s, VType::Logical);
            }
        }
        if (name == u"ISNULL"_s) {
            const Value v = value(*n.kids[0]);
            // Unlike EMPTY, only a real NULL counts, so an empty text is not null here.
            return make(u"("_s + v.f + u" IS NULL)"_s, VType::Logical);
        }
        if (name == u"IFNULL"_s || name == u"IIF"_s) {
            const bool iif = name == u"IIF"_s;
            const Value c = iif ? condition(*n.kids[0]) : Value{};
            Value a = value(*n.kids[iif ? 1 : 0]);
            Value b = value(*n.kids[iif ? 2 : 1]);
            // IIF's two branches, or IFNULL's two operands, are brought to one type by unify.
            unify(a, b, n.pos);
            const bool aNullText = a.nullable && a.type == VType::Text;
            // IIF may be NULL when either branch may; IFNULL only when its fallback may.
            Value v = iif ? make(u"(CASE WHEN "_s + c.f + u" THEN "_s + a.f + u" ELSE "_s + b.f + u" END)"_s, a.type,
                                 a.nullable || b.nullable)
                          : make(u"ifnull("_s + a.f + u", "_s + b.f + u")"_s, a.type, b.nullable);
            // For text, NULL already reads as empty, so IFNULL must also replace an empty text.
            if (!iif && aNullText) {
                v.f = u"(CASE WHEN coalesce("_s + a.f + u", '') = '' THEN "_s + b.f + u" ELSE "_s + a.f + u" END)"_s;
            }
            if (a.type != b.type)  // a date beside a timestamp
                v.type = VType::Timestamp;
            v.trimmed = a.trimmed && b.trimmed;
            return v;
        }
        if (name == u"AT"_s) {
            const Value needle = argument(n, 0, VType::Text);
            const Value haystack = argument(n, 1, VType::Text);
            // instr gives a 1-based position or 0: AT("b", "abc") gives 2, and a NULL haystack
            // reads as empty text and gives 0.
            const Frag found = u"instr("_s + orEmptyText(haystack) + u", "_s + needle.f + u")"_s;
            // An empty needle is found nowhere, unlike with instr().
            if (needle.literal && !needle.literal->text.isEmpty())
                return make(found, VType::Number);
            // When the needle is not a non-empty literal its length is tested at run time; a NULL
            // needle makes length NULL and the CASE yields 0.
            return make(u"(CASE WHEN length("_s + needle.f + u") > 0 THEN "_s + found + u" ELSE 0 END)"_s,
                        VType::Number);
        }
        // LEN of NULL text is 0, since NULL reads as empty text.
        if (name == u"LEN"_s)
            return make(u"length("_s + orEmptyText(argument(n, 0, VType::Text)) + u")"_s, VType::Number);
        if (name == u"RTRIM"_s || name == u"TRIM"_s || name == u"LTRIM"_s || name == u"ALLTRIM"_s) {
            const Value s = argument(n, 0, VType::Text);
            // TRIM and RTRIM both strip only trailing blanks, ALLTRIM both ends and LTRIM the
            // leading ones; only LTRIM can leave trailing blanks, so its result counts as trimmed
            // only if its input did.
            const QString fn = name == u"LTRIM"_s ? u"ltrim"_s : name == u"ALLTRIM"_s ? u"trim"_s : u"rtrim"_s;
            return makeText(fn + u'(' + s.f + u')', s.nullable, name != u"LTRIM"_s || s.trimmed);
        }
        if (name == u"UPPER"_s || name == u"LOWER"_s) {
            const Value s = argument(n, 0, VType::Text);
            // The SQL functions upper and lower are named by lower-casing the function's name.
            return makeText(name.toLower() + u'(' + s.f + u')', s.nullable, s.trimmed);
        }
        if (name == u"SUBSTR"_s) {
            const Value s = argument(n, 0, VType::Text);
            Frag f = u"substr("_s + s.f + u", "_s + argument(n, 1, VType::Number).f;
            if (count == 3)
                f = f + u", "_s + argument(n, 2, VType::Number).f;
            // A substring may end in blanks and may be NULL, so it is marked untrimmed and
            // nullable, and later comparisons rtrim it.
            return makeText(f + u")"_s, true, false);
        }
        if (name == u"LEFT"_s) {
            const Value s = argument(n, 0, VType::Text);
            return makeText(u"substr("_s + s.f + u", 1, "_s + argument(n, 1, VType::Number).f + u")"_s, true, false);
        }
        if (name == u"RIGHT"_s) {
            const Value s = argument(n, 0, VType::Text);
            // For a 5-character text RIGHT(s, 2) starts at max(5 - 2 + 1, 1) = 4 and gives the
            // last two characters; RIGHT(s, 0) starts at 6 and gives empty text.
            const Value len = argument(n, 1, VType::Number);
            // substr(s, -0) would be the whole text; counting from the front avoids that.
            return makeText(u"substr("_s + s.f + u", max(length("_s + s.f + u") - "_s + len.f + u" + 1, 1))"_s, true,
                            s.trimmed);
        }
        if (name == u"STOD"_s) {
            const Node &arg = *n.kids[0];
            // A literal is checked now: it must be eight digits forming a valid date, or blank,
            // which becomes a NULL date.
            if (arg.kind == Node::Kind::String) {
                static const QRegularExpression digits(u"^\\d{8}$"_s);
                const QString t = arg.text.trimmed();
                if (t.isEmpty())
                    return asTemporal(value(arg), VType::Date);
                if (!digits.match(t).hasMatch() || !readDate(t, m_dateFormat))
                    fail(u"\"%1\" is not a date written yyyymmdd"_s.arg(arg.text));
                return asTemporal(value(arg), VType::Date);
            }
            const Value s = argument(n, 0, VType::Text);
            // Other text is rebuilt as yyyy-mm-dd for julianday and turned into a day number by
            // subtracting the julian day of day zero; the result is marked nullable.
            const Frag iso = u"substr("_s + s.f + u", 1, 4) || '-' || substr("_s + s.f + u", 5, 2) || '-' || substr("_s
                             + s.f + u", 7, 2)"_s;
            return make(u"CAST(julianday("_s + iso + u") - "_s + julianOfDayZero + u" AS INTEGER)"_s, VType::Date,
                        true);
        }
        if (name == u"CTOD"_s) {
            requireTextLiteral(n, 0);
            return asTemporal(value(*n.kids[0]), VType::Date);
        }
        if (name == u"CTOTS"_s) {
            requireTextLiteral(n, 0);
            return asTemporal(value(*n.kids[0]), VType::Timestamp);
        }
        // DTOS gives yyyymmdd text, so day 0 gives 18991230.
        if (name == u"DTOS"_s)
            return makeText(datePart(u"%Y%m%d"_s, argument(n, 0, VType::Date)), true, true);
        if (name == u"YEAR"_s || name == u"MONTH"_s || name == u"DAY"_s) {
            const QString part = name == u"YEAR"_s ? u"%Y"_s : name == u"MONTH"_s ? u"%m"_s : u"%d"_s;
            // The strftime part is cast to an integer, so MONTH gives 1 rather than "01".
            return make(u"CAST("_s + datePart(part, argument(n, 0, VType::Date)) + u" AS INTEGER)"_s, VType::Number,
                        true);
        }
        if (name == u"VAL"_s) {
            const Value s = argument(n, 0, VType::Text);
            // The text is read as empty when NULL, trimmed and cast to REAL.
            return make(u"CAST(trim("_s + orEmptyText(s) + u") AS REAL)"_s, VType::Number);
        }
        if (name == u"STR"_s) {
            const Value num = argument(n, 0, VType::Number);
            const Frag width = count > 1 ? argument(n, 1, VType::Number).f : Frag{u"10"_s, {}};
            const Frag decimals = count > 2 ? argument(n, 2, VType::Number).f : Frag{u"0"_s, {}};
            // The defaults are width 10 and no decimals; STR(3.14159, 6, 2) gives "  3.14", padded
            // on the left to six characters.
            return makeText(u"printf('%*.*f', "_s + width + u", "_s + decimals + u", "_s + num.f + u")"_s, false, true);
        }
        fail(u"unknown function \"%1\""_s.arg(name));
    }

    QString m_dateFormat;
    bool m_inline;
};

QString faultMessage(const QString &kind, const QString &expression, const QString &reason)
{
    // Builds messages such as: Invalid filter expression "Qty >": unexpected end of expression.
    return u"Invalid %1 expression \"%2\": %3"_s.arg(kind, expression, reason);
}

}  // namespace

// The parser fills out.fieldsUsed directly; the root must compile to a logical value, and the
// binds follow the placeholders in order, empty when the context inlines literals.
CompiledExpression compileFilter(const QString &expression, const ExpressionContext &context)
{
    try {
        CompiledExpression out;
        Parser parser(expression, context.lookup, out.fieldsUsed);
        const NodePtr root = parser.parseExpression();
        Compiler compiler(context, context.inlineLiterals);
        const Value v = compiler.condition(*root);
        out.sql = v.f.sql;
        out.binds = v.f.binds;
        return out;
    } catch (const ExpressionFault &fault) {
        // Faults from the tokenizer, parser and compiler all end here as InvalidExpression with
        // the expression quoted.
        throw EngineError(ErrorCode::InvalidExpression, faultMessage(u"filter"_s, expression, fault.reason));
    }
}

QStringList compileKeyExpression(const QString &expression, const ExpressionContext &context)
{
    try {
        QStringList fieldsUsed;
        Parser parser(expression, context.lookup, fieldsUsed);
        const std::vector<NodePtr> terms = parser.parseKeyList();
        // SQLite takes no parameters in an index definition.
        Compiler compiler(context, true);
        QStringList out;
        // Each term may be of any type except a bare Null and yields one SQL expression, in the
        // order written.
        for (const NodePtr &term : terms) {
            const Value v = compiler.value(*term);
            if (v.nullLiteral)
                fail(u"a key term cannot be Null (position %1)"_s.arg(term->pos + 1));
            out.append(v.f.sql);
        }
        return out;
    } catch (const ExpressionFault &fault) {
        throw EngineError(ErrorCode::InvalidExpression, faultMessage(u"key"_s, expression, fault.reason));
    }
}

}  // namespace twq::dbmanage

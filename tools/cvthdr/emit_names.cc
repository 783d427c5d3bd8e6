/*
 * Turns C identifiers into COBOL names and keeps them apart by counting uses in cx.name_table.
 * Each name is first respelled, then looked up by its upper-case form, and a clash is resolved
 * with the entry's count as a numeric prefix. The reserved words go through the same respelling
 * and the same table, so a C name equal to one counts as a clash. A run has to clear the table,
 * load the reserved words and only then convert names, because a conversion depends on what was
 * entered before it. Converting the same name twice can therefore give two different results.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/emit_names.h"
#include "tools/cvthdr/name_map.h"

namespace qx::cvthdr {

namespace {

// The reserved words, in the order they are entered.
const char* const kReservedWords[] = {
    "O-FILL", "ACQUIRE", "AUTO-HYPHEN-SKIP", "COMMITMENT", "CONTROL-AREA", "DROP",
    "EXTERNALLY-DESCRIBED-KEY", "FORMAT", "INDIC", "INDICATOR", "INDICATORS", "MODIFIED", "PRIOR",
    "PROCESS", "ROLLING", "STARTING", "SUBFILE", "TRANSACTION", "DEBUG-SUB-1", "DEBUG-SUB-2",
    "DEBUG-SUB-3", "DEBUG-ITEM", "DEBUG-LINE", "DEBUG-NAME", "DEBUG-CONTENTS", "LINAGE-COUNTER",
    "LINE-COUNTER", "PAGE-COUNTER", "FH--FCD", "FH--KEYDEF", "SELF", "OOSTACKPTR", "SUPER", "LIN",
    "COL", "RETURN-CODE", "SORT-RETURN", "SORT-MESSAGE", "SORT-FILE-SIZE", "SORT-MODE-SIZE",
    "SORT-CORE-SIZE", "TALLY", "SORT-CONTROL", "SHIFT-OUT", "SHIFT-IN", "PRINT-SWITCH", "COM-REG",
    "GENERATE", "INITIATE", "SUPPRESS", "TERMINATE", "CF", "CH", "CODE", "COLUMN", "CONTROL",
    "CONTROLS", "DE", "DETAIL", "FINAL", "GROUP", "HEADING", "INDICATE", "LAST", "NUMBER", "PF",
    "PH", "PLUS", "PRINTING", "REPORT", "REPORTS", "REPORTING", "RD", "RF", "RH", "SUM",
    "EXAMINE", "TRANSFORM", "OTHERWISE", "READY", "RESET", "EXHIBIT", "NOTE", "CURRENT-DATE",
    "TIME-OF-DAY", "TRACE", "POSITIONING", "DISP", "NAMED", "CHANGED", "ACTUAL", "APPLY",
    "CORE-INDEX", "DISPLAY-ST", "FILE-LIMIT", "FILE-LIMITS", "LEAVE", "NOMINAL",
    "RECORD-OVERFLOW", "REORG-CRITERIA", "REREAD", "SEEK", "SELECTIVE", "STORE", "TOTALED",
    "TOTALING", "TRACK-AREA", "TRACK-LIMIT", "TRACKS", "WRITE-ONLY", "BASIS", "INSERT", "DEBUG",
    "UPSI-0", "UPSI-1", "UPSI-2", "UPSI-3", "UPSI-4", "UPSI-5", "UPSI-6", "UPSI-7", "REMARKS",
    "CYL-INDEX", "CYL-OVERFLOW", "EXTENDED-SEARCH", "MASTER-INDEX", "NSTD-REELS", "SORT-OPTION",
    "WRITE-VERIFY", "SYSIN", "SYSIPT", "SYSOUT", "SYSLST", "SYSPUNCH", "SYSPCH", "CONSOLE", "C01",
    "C02", "C03", "C04", "C05", "C06", "C07", "C08", "C09", "C10", "C11", "C12", "S01", "S02",
    "S03", "S04", "S05", "CSP", "JAPANESE", "CURSOR", "CRT", "CRT-UNDER", "COMPUTATIONAL-X",
    "COMP-X", "EXEC", "EXECUTE", "PRINTER", "PRINTER-1", "KEYBOARD", "DISK", "PREVIOUS",
    "VARIABLE", "FIXED", "BACKWARD", "ESCAPE", "NAME", "PROTECTED", "SCREEN", "COMPUTATIONAL-0",
    "COMP-0", "ZERO-FILL", "SPACE-FILL", "LEFT-JUSTIFY", "RIGHT-JUSTIFY", "TRAILING-SIGN",
    "PROMPT", "UPDATE", "ERASE", "FILE-ID", "CHAINING", "USER", "COMPUTATIONAL-5", "COMP-5",
    "FOREGROUND-COLOR", "BACKGROUND-COLOR", "FOREGROUND-COLOUR", "BACKGROUND-COLOUR", "NCHAR",
    "PROCEDURE-POINTER", "RETURNING", "LOCAL-STORAGE", "TIME-OUT", "PARAGRAPH", "UNEQUAL",
    "EQUALS", "EXCEEDS", "TIMEOUT", "LOWLIGHT", "CYCLE", "UPPER", "LOWER", "IGNORE", "NATIONAL",
    "NATIONAL-EDITED", "TYPEDEF", "RECOVERY", "FACTORY", "METHOD", "OBJECT", "INHERITING", "AS",
    "OBJECT-STORAGE", "PRIVATE", "PUBLIC", "INVOKE", "END-INVOKE", "AUTO", "AUTO-SKIP", "BELL",
    "BEEP", "BLINK", "COL", "FULL", "LENGTH-CHECK", "REQUIRED", "EMPTY-CHECK", "SECURE",
    "NO-ECHO", "REVERSE-VIDEO", "UNDERLINE", "HIGHLIGHT", "RANGE", "OVERLINE", "LEFTLINE", "GRID",
    "CHAIN", "END-SET", "RECOVER", "LOCKING", "WAIT", "PRINT", "COMPUTATIONAL-6", "COMP-6",
    "COMPUTATIONAL-1", "COMP-1", "CONVERT", "ECHO", "TAB", "EOL", "EOS", "LOW", "HIGH", "REVERSE",
    "POS", "NULL", "NULLS", "ADDRESS", "TITLE", "EGCS", "DBCS", "DISPLAY-1", "KANJI", "CBL",
    "PROCESSING", "GOBACK", "ENTRY", "SERVICE", "PASSWORD", "RECORDING", "MORE-LABELS", "EJECT",
    "SKIP1", "SKIP2", "SKIP3", "WHEN-COMPILED", "BEGINNING", "ENDING", "RELOAD", "ID", "COMP-4",
    "COMPUTATIONAL-4", "COMPUTATIONAL-2", "COMP-2", "ALPHANUMERIC", "ALPHANUMERIC-EDITED",
    "NUMERIC-EDITED", "CONTINUE", "END-ADD", "END-CALL", "END-COMPUTE", "END-DELETE",
    "END-DIVIDE", "END-EVALUATE", "END-IF", "END-MULTIPLY", "END-PERFORM", "END-READ",
    "END-RECEIVE", "END-RETURN", "END-REWRITE", "END-SEARCH", "END-START", "END-STRING",
    "END-SUBTRACT", "END-UNSTRING", "END-WRITE", "END-ACCEPT", "END-CHAIN", "END-DISPLAY",
    "EVALUATE", "INITIALIZE", "PURGE", "ALPHABET", "THEN", "TRUE", "FALSE", "ANY", "BINARY",
    "CLASS", "COMMON", "CONTENT", "CONVERTING", "DAY-OF-WEEK", "EXTERNAL", "GLOBAL", "ORDER",
    "OTHER", "PACKED-DECIMAL", "PADDING", "REFERENCE", "STANDARD-2", "TEST", "ALPHABETIC-LOWER",
    "ALPHABETIC-UPPER", "FUNCTION", "COMMUNICATION", "CD", "SYMBOLIC", "QUEUE", "SUB-QUEUE-1",
    "SUB-QUEUE-2", "SUB-QUEUE-3", "MESSAGE", "SOURCE", "TEXT", "LENGTH", "DESTINATION",
    "TERMINAL", "ESI", "EMI", "EGI", "EXCLUSIVE", "AUTOMATIC", "MANUAL", "KEPT", "REFERENCES",
    "SEGMENT-LIMIT", "REVERSED", "REWIND", "REMOVAL", "SORT-MERGE", "AUTHOR", "INSTALLATION",
    "DATE-WRITTEN", "DATE-COMPILED", "SECURITY", "NUMERIC", "ALPHABETIC", "DELIMITED",
    "DELIMITER", "POINTER", "COUNT", "MULTIPLE", "TAPE", "POSITION", "INDEX", "REDEFINES", "SIGN",
    "LEADING", "TRAILING", "SYNCHRONIZED", "SYNC", "JUSTIFIED", "JUST", "BLANK", "OCCURS", "DATA",
    "CODE-SET", "BLOCK", "LABEL", "RECORD", "RELATIVE", "STATUS", "FILE", "ACCESS",
    "ORGANIZATION", "ASSIGN", "ALTERNATE", "RESERVE", "CURRENCY", "DECIMAL-POINT", "ALSO",
    "RENAMES", "ADVANCING", "AREA", "AREAS", "LINAGE", "CHARACTER", "CHARACTERS", "CLOCK-UNITS",
    "COBOL", "CONTAINS", "DECLARATIVES", "DOWN", "ERROR", "EVERY", "EXCEPTION", "FIRST", "FOR",
    "I-O-CONTROL", "INITIAL", "DUPLICATES", "LEFT", "LIMIT", "LIMITS", "OPTIONAL", "FD", "LINES",
    "LINKAGE", "LOCK", "MODULES", "I-O", "KEY", "NEGATIVE", "OFF", "RUN", "USE", "DEPENDING",
    "OMITTED", "POSITIVE", "PROCEDURES", "MODE", "PROCEED", "RANDOM", "PAGE", "RECORDS", "REEL",
    "UPON", "SOURCE-COMPUTER", "AFTER", "REPLACING", "COMMA", "INPUT", "WORKING-STORAGE", "RERUN",
    "WORDS", "RIGHT", "SAME", "SEGMENT", "SEPARATE", "BEFORE", "SIZE", "PROGRAM", "COLLATING",
    "SEQUENCE", "STANDARD-1", "NATIVE", "EXCESS-3", "OVERFLOW", "EXTEND", "STANDARD", "GIVING",
    "MEMORY", "TABLE", "OUTPUT", "TALLYING", "SELECT", "DYNAMIC", "INDEXED", "INVALID",
    "CORRESPONDING", "CORR", "TYPE", "UNIT", "ROUNDED", "SECTION", "DIVISION", "UP", "SENTENCE",
    "VALUES", "DEBUGGING", "OBJECT-COMPUTER", "PROCEDURE", "VARYING", "REMAINDER", "SD",
    "SPECIAL-NAMES", "ASCENDING", "DESCENDING", "LINE", "FOOTING", "PROGRAM-ID", "SEQUENTIAL",
    "ENVIRONMENT", "IDENTIFICATION", "TOP", "BOTTOM", "END-OF-PAGE", "EOP", "CONFIGURATION",
    "DAY", "DATE", "TIME", "FILE-CONTROL", "INPUT-OUTPUT", "COPY", "REPLACE", "ALL", "LOW-VALUE",
    "LOW-VALUES", "QUOTE", "QUOTES", "ZERO", "ZEROES", "ZEROS", "HIGH-VALUE", "HIGH-VALUES", "OF",
    "IN", "SPACE", "SPACES", "DISABLE", "ENABLE", "RECEIVE", "SEND", "RELEASE", "RETURN", "SORT",
    "MERGE", "COMMIT", "ROLLBACK", "UNLOCK", "WHEN", "SEARCH", "COMPUTE", "STRING", "UNSTRING",
    "SET", "SUBTRACT", "MULTIPLY", "DIVIDE", "ALTER", "EXIT", "STOP", "CALL", "CANCEL", "ENTER",
    "INSPECT", "OPEN", "CLOSE", "READ", "WRITE", "REWRITE", "DELETE", "START", "END", "ACCEPT",
    "DISPLAY", "NEXT", "ELSE", "ON", "ADD", "IF", "GO", "PERFORM", "MOVE", "IS", "LESS", "EQUAL",
    "GREATER", "NOT", "NO", "COMP-3", "COMPUTATIONAL-3", "COMP", "COMPUTATIONAL", "USAGE",
    "PICTURE", "PIC", "VALUE", "AND", "ARE", "BY", "TO", "USING", "OR", "FROM", "THRU", "THROUGH",
    "UNTIL", "FILLER", "THAN", "TIMES", "AT", "WITH", "INTO",
};
// The array takes its length from its initializers, so a word added or dropped without changing
// the count in the header stops the build.
static_assert(sizeof kReservedWords / sizeof kReservedWords[0] == kReservedWordCount,
              "the reserved-word list");

// Only the letters a to z change, whatever the locale; digits and hyphens pass through.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The key form of the table, which makes Count and COUNT one name.
std::string upper_key(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = upper(c);
  return key;
}

// Steps 1 to 3 of the conversion: trailing underscores, the cut, hyphens.
std::string cobol_spelling(const std::string& c_name) {
  // The copy loses its trailing underscores before its length is tested, so 28 letters followed by
  // three underscores come through uncut.
  std::string name = c_name;
  while (!name.empty() && name.back() == '_') name.pop_back();
  // The cut to 29 leaves room for a one-digit count within 30 characters, the classic COBOL limit.
  // Long C names that agree in their first 29 characters meet in the table as one name.
  if (name.size() >= 30) {
    name.resize(29);
    // A cut that ends in an underscore would leave the COBOL name ending in
    // a hyphen, which is no valid name.
    while (!name.empty() && name.back() == '_') name.pop_back();
  }
  // Done last, because the trimming above looks for underscores. A leading underscore becomes a
  // leading hyphen here, which convert_name deals with.
  for (char& c : name)
    if (c == '_') c = '-';
  return name;
}

}  // namespace

// Also drops the reserved words, so load_reserved_words has to follow before names are converted.
void reset_name_table(Context& cx) { cx.name_table.clear(); }

void reserve_name(Context& cx, const std::string& name) {
  std::string key = upper_key(cobol_spelling(name));
  // try_emplace leaves an existing entry as it is, so only its count rises when a word comes
  // again. COL stands twice in the list and ends with count 1, and a C name col then becomes 2col;
  // a word listed once, such as DATE, turns date into 1date.
  auto [found, entered] = cx.name_table.try_emplace(key, NameEntry{0, EntryKind::kReserved, 0});
  if (!entered) ++found->use_count;
}

void load_reserved_words(Context& cx) {
  for (const char* word : kReservedWords) reserve_name(cx, word);
  // These three are in the list already, so the second entry raises their count to 1 and a C name
  // such as end_set becomes 2end-set.
  for (const char* word : {"end-set", "recover", "recovery"}) reserve_name(cx, word);
}

std::string convert_name(Context& cx, const std::string& c_name, NameRole role, uint32_t owner) {
  std::string name = cobol_spelling(c_name);
  bool member = role == NameRole::kMember;
  // COBOL names may not start with a hyphen, so a new one is entered with count 1 and written with
  // that digit: _foo becomes 1-foo, and a further type-level _foo becomes 2-foo.
  bool leading_hyphen = !name.empty() && name[0] == '-';
  // The key is the spelling without its prefix, so repeated uses add up in one entry. Enumerators
  // are entered as type-level names with owner 0.
  auto [found, entered] = cx.name_table.try_emplace(
      upper_key(name),
      NameEntry{leading_hyphen ? 1 : 0, member ? EntryKind::kMember : EntryKind::kTypeLevel,
                member ? owner : 0});
  std::string result;
  if (entered) {
    result = leading_hyphen ? "1" + name : name;
  } else if (member && found->kind == EntryKind::kMember && found->owner != owner) {
    // Members of different structures may share a name, as COBOL can qualify them by their group.
    // The entry keeps its first owner and its count does not move; a name repeated under that same
    // owner takes the branch below.
    result = name;
  } else {
    // The count rises before it is used: a typedef name rate, entered with count 0, becomes 1rate
    // at the second use and 2rate at the third.
    ++found->use_count;
    result = std::to_string(found->use_count) + name;
  }
  // Only type-level names can keep their case, and only with the option; COBOL compares names
  // without regard to case, so lower-case references still match.
  bool keep = role == NameRole::kTypeLevel && cx.options.keep_case;
  return keep ? result : lower_name(result);
}

std::string lower_name(const std::string& cobol_name) {
  std::string name = cobol_name;
  for (char& c : name) c = lower(c);
  return name;
}

int name_use_count(Context& cx, const std::string& cobol_name) {
  // The name must already be in COBOL spelling, since underscores are not converted here. A count
  // of 0 means entered and not met again, which differs from -1 for absent.
  const NameEntry* found = cx.name_table.find(upper_key(cobol_name));
  return found ? found->use_count : -1;
}

// Counts distinct keys, reserved words included, so a repeated word adds nothing.
int name_table_size(Context& cx) { return static_cast<int>(cx.name_table.size()); }

}  // namespace qx::cvthdr

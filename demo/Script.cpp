/*
 * Reads a session script into a list of steps, or throws EScriptError at the first mistake.
 * ParseScript cuts the text into lines, SplitWords cuts a line into words, and the command word
 * picks the parser that fills the step's action. The parsers share one Words cursor per line, so
 * words are taken strictly in script order and leftovers are refused. Texts stay UTF-8 in the
 * steps; those bound for the host are merely checked against Windows-1251.
 */
#include "demo/Script.h"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "platform/text.h"

namespace demo {

namespace {

[[noreturn]] void Fail(int line, std::string_view message) {
  std::string text = "script line ";
  text += std::to_string(line);
  text += ": ";
  text += message;
  throw EScriptError(text);
}

// A number word as a finite double; a script error when it is none.
double ParseNumber(int line, const std::string& word) {
  // from_chars reads '.' whatever the locale is and accepts no leading blank or '+'. It does
  // accept "inf" and "nan", hence the isfinite test, and it stops quietly at trailing text, hence
  // stop != end: "12x" is refused.
  double value = 0.0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end || !std::isfinite(value))
    Fail(line, "'" + word + "' is not a number");
  return value;
}

// A number word kept as written, for typing; checked so that a typo is a script error.
std::string CheckedNumberWord(int line, const std::string& word) {
  ParseNumber(line, word);
  return word;
}

// Negative numbers and zero pass here; the caller checks the range.
int Count(int line, const std::string& word) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (word.empty() || error != std::errc() || stop != end) Fail(line, "'" + word + "' is not a whole number");
  return value;
}

// A text that the host is given: every character must be one of Windows-1251.
std::string HostText(int line, const std::string& word, std::string_view what) {
  // The conversion is only a test: the word is returned in UTF-8, and the session converts it when
  // it needs it.
  if (!Cp1251Of(word))
    Fail(line, std::string(what) + " \"" + word + "\" has characters that Windows-1251 lacks");
  return word;
}

// The words after the command, taken one by one.
class Words {
 public:
  Words(int line, std::vector<std::string> words) : line_(line), words_(std::move(words)) {}
  bool Done() const { return next_ >= words_.size(); }
  // The reference points into words_, which never changes after construction, so it stays valid as
  // long as this object. Callers pass an empty description only after Done() was false, so it
  // never ends up in a message.
  const std::string& Take(std::string_view what) {
    if (Done()) Fail(line_, std::string("missing ") + std::string(what));
    return words_[next_++];
  }
  int Line() const { return line_; }

 private:
  int line_;
  std::vector<std::string> words_;
  // Word 0 is the command itself, which ParseScript has already looked at.
  std::size_t next_ = 1;
};

Select ParseSelect(Words& words) {
  Select select;
  const std::string& first = words.Take("what to select");
  if (first == "all") {
    select.All = true;
  } else if (first == "layer") {
    select.Layer = HostText(words.Line(), words.Take("the layer"), "the layer");
  } else {
    // The first word is already taken, so the loop starts on it and takes another only while some
    // are left.
    for (const std::string* word = &first;; word = &words.Take("")) {
      const std::size_t equals = word->find('=');
      if (equals == std::string::npos || equals == 0)
        Fail(words.Line(), "'" + *word + "' is not all, layer or property=text");
      // The split is at the first '=', so a=b=c means property a with the text b=c. An empty text
      // is accepted, an empty name is not.
      select.PropertyTexts.emplace_back(word->substr(0, equals), word->substr(equals + 1));
      if (words.Done()) break;
    }
  }
  if (!words.Done()) Fail(words.Line(), "unexpected '" + words.Take("") + "'");
  return select;
}

OpenedVia ParseVia(Words& words) {
  OpenedVia via;
  const std::string& way = words.Take("menu, toolbar or context");
  if (way == "menu") {
    via.How = OpenedVia::Way::Menu;
  } else if (way == "toolbar") {
    via.How = OpenedVia::Way::Toolbar;
  } else if (way == "context") {
    via.How = OpenedVia::Way::ContextMenu;
    via.X = ParseNumber(words.Line(), words.Take("the context menu's X"));
    via.Y = ParseNumber(words.Line(), words.Take("the context menu's Y"));
  } else {
    Fail(words.Line(), "'" + way + "' is not menu, toolbar or context");
  }
  return via;
}

RunOperation ParseOperation(Words& words, const OperationTerms& terms) {
  RunOperation run;
  run.What = terms.What;
  run.X = CheckedNumberWord(words.Line(), words.Take(terms.XName));
  run.Y = CheckedNumberWord(words.Line(), words.Take(terms.YName));
  if (terms.TypesAngle) run.Angle = HostText(words.Line(), words.Take("the angle \"D M S\""), "the angle");
  // Options may come in any order; a repeated one replaces what the earlier one set.
  while (!words.Done()) {
    const std::string& option = words.Take("");
    if (option == "copies") {
      run.Copies = Count(words.Line(), words.Take("the number of copies"));
      if (*run.Copies < 1 || *run.Copies > kMaxCopies)
        Fail(words.Line(), "the number of copies must be 1 to " + std::to_string(kMaxCopies) + ", not " +
                               std::to_string(*run.Copies));
    } else if (option == "semantics") {
      run.Semantics = true;
    } else if (option == "via") {
      // ParseVia takes only its own words, one or three, so further options may follow.
      run.Via = ParseVia(words);
    } else if (option == "expect-error") {
      run.ExpectedError = HostText(words.Line(), words.Take("the error's text"), "the error's text");
    } else {
      Fail(words.Line(), "'" + option + "' is not copies, semantics, via or expect-error");
    }
  }
  return run;
}

Click ParseClick(Words& words) {
  Click click;
  click.X = ParseNumber(words.Line(), words.Take("X"));
  click.Y = ParseNumber(words.Line(), words.Take("Y"));
  if (!words.Done()) Fail(words.Line(), "unexpected '" + words.Take("") + "'");
  return click;
}

SetView ParseView(Words& words) {
  SetView view;
  view.MinX = ParseNumber(words.Line(), words.Take("MINX"));
  view.MinY = ParseNumber(words.Line(), words.Take("MINY"));
  view.MaxX = ParseNumber(words.Line(), words.Take("MAXX"));
  view.MaxY = ParseNumber(words.Line(), words.Take("MAXY"));
  if (!words.Done()) Fail(words.Line(), "unexpected '" + words.Take("") + "'");
  // Two finite corners can still be an infinite distance apart, as -1e308 and 1e308 are, so the
  // differences are tested too.
  if (!(view.MaxX > view.MinX && view.MaxY > view.MinY && std::isfinite(view.MaxX - view.MinX) &&
        std::isfinite(view.MaxY - view.MinY)))
    Fail(words.Line(), "the view needs MINX < MAXX and MINY < MAXY");
  return view;
}

}  // namespace

std::optional<std::string> Cp1251Of(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  // NextCodePoint moves pos forward; the loop has no step of its own.
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = platform::NextCodePoint(utf8, pos);
    const int byte = platform::CodePointToCp1251(cp);
    if (byte < 0) return std::nullopt;  // kNotUtf8 too: no byte of the code page stands for it
    text += static_cast<char>(byte);
  }
  return text;
}

// Quotes may open in the middle of a word: label="a b" becomes the single word label=a b. A '#'
// outside quotes ends the line even inside a word, so ab#c gives ab.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Setting inWord here makes "" count as an empty word instead of vanishing.
      quoted = inWord = true;
    } else if (c == '#') {
      break;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before the next word.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) throw EScriptError("a quote is not closed");
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::vector<Step> ParseScript(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<Step> steps;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // The whole line is checked before it is split, so bad bytes in a comment are refused too. The
    // offset counts from 0, the message from 1.
    if (const auto malformed = platform::FindNotUtf8(line))
      Fail(number, "not valid UTF-8 at byte " + std::to_string(malformed->Offset + 1) + " of the line (" +
                       platform::NotUtf8Bytes(line, *malformed) + ")");
    std::vector<std::string> split;
    try {
      split = SplitWords(line);
    } catch (const EScriptError& error) {
      // SplitWords knows no line number, so its error is thrown again with one.
      Fail(number, error.what());
    }
    // Blank and comment lines make no step but have been counted, so later messages name the right
    // line.
    if (split.empty()) continue;
    Step step;
    step.Line = number;
    // Drops trailing blanks and the '\r' of a CRLF ending; leading blanks and a comment stay.
    step.Text = std::string(line.substr(0, line.find_last_not_of(" \t\r") + 1));
    // Copied, because the next line moves the words away.
    const std::string command = split.front();
    Words words(number, std::move(split));
    if (command == "new-objects-layer") {
      step.Action = SetNewObjectsLayer{HostText(number, words.Take("the layer"), "the layer")};
      if (!words.Done()) Fail(number, "unexpected '" + words.Take("") + "'");
    } else if (command == "select") {
      step.Action = ParseSelect(words);
    } else if (const OperationTerms* operation = OperationNamed(command)) {
      step.Action = ParseOperation(words, *operation);
    } else if (command == "click") {
      step.Action = ParseClick(words);
    } else if (command == "view") {
      step.Action = ParseView(words);
    } else {
      Fail(number, "unknown command '" + command + "'");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// For the expected text "abc", the boxes "abc" and "abc." match, while "abc.." does not.
bool ShowsExpectedError(std::string_view box, std::string_view expected) {
  return box == expected ||
         (box.size() == expected.size() + 1 && box.starts_with(expected) && box.back() == '.');
}

}  // namespace demo

// The script of the reference host program's user: what each line asks for, and a clear
// message naming the line for each kind of mistake.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>

#include "demo/Script.h"

namespace demo {
namespace {

// Ten script lines give eight steps: the comment line and the blank line make none, yet both count
// in the numbering. The last two commands show that one session may mix operations with clicks in
// the view.
TEST(Script, EveryCommandWithItsOptions) {
  const std::vector<Step> steps = ParseScript(
      "# a session\n"
      "new-objects-layer copies\n"
      "\n"
      "select label=\"Участок 2\" label=\"Участок 5\"   # two parcels\n"
      "select all\n"
      "select layer roads\n"
      "move 12.5 -4\n"
      "rotate 360 115 \"22 30 0\" copies 3 semantics via context 320 155.5\r\n"
      "move 1 2 via toolbar\n"
      "click 111 190\n");
  // An ASSERT, since the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(steps.size(), 8u);

  EXPECT_EQ(steps[0].Line, 2);
  EXPECT_EQ(std::get<SetNewObjectsLayer>(steps[0].Action).Layer, "copies");

  const auto& parcels = std::get<Select>(steps[1].Action);
  EXPECT_EQ(steps[1].Line, 4);
  // Text is the line as written, trailing comment included, although the comment adds nothing to
  // the action.
  EXPECT_EQ(steps[1].Text, "select label=\"Участок 2\" label=\"Участок 5\"   # two parcels");
  ASSERT_EQ(parcels.PropertyTexts.size(), 2u);
  // A property given twice keeps both texts in the script's order; neither replaces the other.
  EXPECT_EQ(parcels.PropertyTexts[1], (std::pair<std::string, std::string>("label", "Участок 5")));
  EXPECT_TRUE(std::get<Select>(steps[2].Action).All);
  EXPECT_EQ(std::get<Select>(steps[3].Action).Layer, "roads");

  const auto& move = std::get<RunOperation>(steps[4].Action);
  EXPECT_EQ(move.What, RunOperation::Operation::Move);
  // The operation's X and Y stay text, exactly as typed, whereas the click below holds numbers.
  EXPECT_EQ(move.X, "12.5");
  EXPECT_EQ(move.Y, "-4");
  EXPECT_FALSE(move.Copies.has_value());
  EXPECT_FALSE(move.Semantics);
  // Without "via" the way is Menu; the script line names none.
  EXPECT_EQ(move.Via.How, OpenedVia::Way::Menu);

  const auto& rotate = std::get<RunOperation>(steps[5].Action);
  EXPECT_EQ(rotate.What, RunOperation::Operation::Rotate);
  EXPECT_EQ(rotate.Angle, "22 30 0");
  // Copies is optional, so this fails for a missing value as well as for a wrong one.
  EXPECT_EQ(rotate.Copies, 3);
  EXPECT_TRUE(rotate.Semantics);
  EXPECT_EQ(rotate.Via.How, OpenedVia::Way::ContextMenu);
  EXPECT_EQ(rotate.Via.Y, 155.5);
  // This script line alone ends in "\r\n". Its last word is 155.5, so a carriage return left in
  // Text would take the place of the final '5'.
  EXPECT_TRUE(steps[5].Text.ends_with('5')) << "the line's carriage return is not part of its text";

  EXPECT_EQ(std::get<RunOperation>(steps[6].Action).Via.How, OpenedVia::Way::Toolbar);
  const auto& click = std::get<Click>(steps[7].Action);
  EXPECT_EQ(click.X, 111.0);
  EXPECT_EQ(click.Y, 190.0);
}

TEST(Script, ViewTakesTheRegionsCorners) {
  // Plain auto copies the step out of the vector, which is gone at the end of this statement; a
  // reference would dangle. The four numbers all differ, so that two corners swapped would show.
  const auto view = std::get<SetView>(ParseScript("view -10.5 200 90 260.25").front().Action);
  EXPECT_EQ(view.MinX, -10.5);
  EXPECT_EQ(view.MinY, 200.0);
  EXPECT_EQ(view.MaxX, 90.0);
  EXPECT_EQ(view.MaxY, 260.25);
}

TEST(Script, MistakesNameTheirLine) {
  // The order of checks shows in the messages: "2.5" fails as a whole number, while -3 is one and
  // fails only the range 1 to 1000. Only one leading byte order mark is dropped, so a second
  // becomes part of the command word. In the last view MINX < MAXX does hold, but the width,
  // 2e308, is past the largest double, and the view is refused with the same message.
  const struct {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"jump 1 2", "script line 1: unknown command 'jump'"},
      {"\nmove 1", "script line 2: missing dY"},
      {"move 1,5 2", "script line 1: '1,5' is not a number"},
      {"move 1 nan", "script line 1: 'nan' is not a number"},
      {"rotate 1 2", "script line 1: missing the angle \"D M S\""},
      {"move 1 2 copies", "script line 1: missing the number of copies"},
      {"move 1 2 copies 2.5", "script line 1: '2.5' is not a whole number"},
      {"move 1 2 twice", "script line 1: 'twice' is not copies, semantics, via or expect-error"},
      {"move 1 2 copies 0", "script line 1: the number of copies must be 1 to 1000, not 0"},
      {"move 1 2 copies 1001", "script line 1: the number of copies must be 1 to 1000, not 1001"},
      {"move 1 2 copies -3", "script line 1: the number of copies must be 1 to 1000, not -3"},
      {"move 1 2 expect-error", "script line 1: missing the error's text"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFmove 1 2", "script line 1: unknown command '\xEF\xBB\xBFmove'"},
      {"new-objects-layer \"копии ✓\"",
       "script line 1: the layer \"копии ✓\" has characters that Windows-1251 lacks"},
      {"new-objects-layer \"\xC2\x80\"",
       "script line 1: the layer \"\xC2\x80\" has characters that Windows-1251 lacks"},  // U+0080, valid
                                                                                         // UTF-8
      {"rotate 0 0 \"1 2 3\u2032\"",
       "script line 1: the angle \"1 2 3\u2032\" has characters that Windows-1251 lacks"},
      {"move 1 2 expect-error \"a → b\"",
       "script line 1: the error's text \"a → b\" has characters that Windows-1251 lacks"},
      {"move 1 2 via mouse", "script line 1: 'mouse' is not menu, toolbar or context"},
      {"move 1 2 via context 5", "script line 1: missing the context menu's Y"},
      {"select", "script line 1: missing what to select"},
      {"select label", "script line 1: 'label' is not all, layer or property=text"},
      {"select all now", "script line 1: unexpected 'now'"},
      {"select label=\"Участок 2", "script line 1: a quote is not closed"},
      {"click 1 2 3", "script line 1: unexpected '3'"},
      {"new-objects-layer", "script line 1: missing the layer"},
      {"view 0 0 10", "script line 1: missing MAXY"},
      {"view 0 0 10 5 1", "script line 1: unexpected '1'"},
      {"view 10 0 10 5", "script line 1: the view needs MINX < MAXX and MINY < MAXY"},
      {"view 0 5 10 -5", "script line 1: the view needs MINX < MAXX and MINY < MAXY"},
      {"view -1e308 0 1e308 1", "script line 1: the view needs MINX < MAXX and MINY < MAXY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    try {
      // The result is dropped, for only the error matters. ADD_FAILURE is reached when nothing was
      // thrown, and it lets the remaining cases run.
      ParseScript(c.Script);
      ADD_FAILURE() << "no error";
    } catch (const EScriptError& error) {
      // Both sides are C strings: EXPECT_STREQ compares their characters, where EXPECT_EQ would
      // compare the pointers.
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
}

// Each malformed sequence refused on every kind of line, naming the line and the bytes; the
// same place holding a valid character reads as before.
TEST(Script, ALineThatIsNotUtf8IsRefusedNamingTheLineAndTheBytes) {
  // Shown holds the bytes that could still begin a valid character. E2 82 lacks just its third
  // byte, so both are named; after E0 a second byte must be A0 to BF, so 9F cannot belong to it
  // and E0 is named alone.
  const struct {
    const char* Bytes;
    const char* Shown;
  } sequences[] = {
      {"\x80", "the byte 80"},         {"\xC0\x80", "the byte C0"},     {"\xC1\x81", "the byte C1"},
      {"\xE0\x9F\xBF", "the byte E0"}, {"\xED\xA0\x80", "the byte ED"}, {"\xF4\x90\x80\x80", "the byte F4"},
      {"\xF8\x88", "the byte F8"},     {"\xFF", "the byte FF"},         {"\xE2\x82", "the bytes E2 82"},
      {"\xD0", "the byte D0"},
  };
  // The places cover quoted and bare words, the start of a line, and comments: text that the
  // parser otherwise ignores must be valid UTF-8 too.
  const struct {
    const char* Before;  // the line up to the sequence
    const char* After;
  } lines[] = {
      {"new-objects-layer \"", "bc\""},
      {"select layer ", ""},
      {"select label=", ""},
      {"rotate 0 0 \"1 2 3", "\""},
      {"move 1 2 expect-error \"", "\""},
      {"move 1 2 # ", ""},
      {"# ", ""},
      {"", "move 1 2"},
  };
  for (const auto& sequence : sequences) {
    for (const auto& line : lines) {
      // A mark, a good command and an empty line come first, so the bad line is the third and the
      // message must count from the script's start.
      const std::string script =
          std::string("\xEF\xBB\xBFmove 0 0\n\n") + line.Before + sequence.Bytes + line.After;
      SCOPED_TRACE(script);
      try {
        ParseScript(script);
        ADD_FAILURE() << "no error";
      } catch (const EScriptError& error) {
        // The position counts bytes from 1 within the line. "select layer " has 13 bytes, so a bad
        // sequence after it is reported at byte 14; with nothing before it, at byte 1.
        EXPECT_EQ(error.what(), "script line 3: not valid UTF-8 at byte " +
                                    std::to_string(std::strlen(line.Before) + 1) + " of the line (" +
                                    sequence.Shown + ")");
      }
    }
  }
  // The edges of the valid forms: those Windows-1251 has reach the host, every one a property text.
  const std::vector<Step> steps = ParseScript(
      "new-objects-layer \"\x7F\xC2\xA0\xE2\x84\x96\"\n"
      "select label=\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(std::get<SetNewObjectsLayer>(steps[0].Action).Layer, "\x7F\xC2\xA0\xE2\x84\x96");
  // Six bytes of UTF-8 become three, one for each character.
  EXPECT_EQ(Cp1251Of(std::get<SetNewObjectsLayer>(steps[0].Action).Layer), "\x7F\xA0\xB9");
  // Here stand the first and last characters of the two-, three- and four-byte forms. A property
  // text may hold characters that Windows-1251 lacks; a layer's name may not.
  EXPECT_EQ(std::get<Select>(steps[1].Action).PropertyTexts.at(0).second,
            "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  // Decoded without a check for overlong forms, C1 81 would give 1 * 64 + 1 = 65, the code of 'A'.
  EXPECT_EQ(Cp1251Of("\xC1\x81"), std::nullopt) << "an overlong 'A' is no 'A'";
}

TEST(Script, ByteOrderMarkAndExpectedErrors) {
  // The angle "x 0 0" is no angle, yet it parses: the script's reader leaves its numbers alone, so
  // a session can ask for an error and expect it. The copies after expect-error show that options
  // may follow the error's text.
  const std::vector<Step> steps = ParseScript(
      "\xEF\xBB\xBFmove 1 2 copies 1000\n"
      "rotate 0 0 \"x 0 0\" expect-error \"'x' is not a valid integer value.\" copies 1\n");
  ASSERT_EQ(steps.size(), 2u);
  // The mark is no part of the first line's Text.
  EXPECT_EQ(steps[0].Text, "move 1 2 copies 1000");
  const auto& move = std::get<RunOperation>(steps[0].Action);
  // 1000 is the largest number accepted; the mistakes above include 1001.
  EXPECT_EQ(move.Copies, 1000);
  EXPECT_FALSE(move.ExpectedError.has_value());
  const auto& rotate = std::get<RunOperation>(steps[1].Action);
  EXPECT_EQ(rotate.ExpectedError, "'x' is not a valid integer value.");
  EXPECT_EQ(rotate.Copies, 1);
}

// The error display appends a full stop to a message without one: a script may leave it out.
TEST(Script, ExpectedErrorWithOrWithoutTheAppendedFullStop) {
  // A case is shown when box equals expected, or equals expected plus one full stop. So "."
  // matches "", but "" does not match ".": the stop may be missing from the script's text only,
  // and no other character is forgiven.
  const struct {
    const char* box;
    const char* expected;
    bool shown;
  } cases[] = {
      {"'x' is not a valid integer value.", "'x' is not a valid integer value.", true},
      {"'x' is not a valid integer value.", "'x' is not a valid integer value", true},
      {"Not found", "Not found", true},
      {"'x' is not a valid integer value.", "'x' is not a valid integer value..", false},
      {"'x' is not a valid integer value.", "'x' is not a valid integer", false},
      {"'x' is not a valid integer value!", "'x' is not a valid integer value", false},
      {"Not found", "Not found.", false},
      {".", "", true},
      {"", "", true},
      {"", ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShowsExpectedError(c.box, c.expected), c.shown)
        << '"' << c.box << "\" and \"" << c.expected << '"';
}

TEST(Script, HostTextsInWindows1251) {
  // The digit 2 is written \x32 because a hex escape takes every hex digit after it: "\xB92" would
  // be read as one number too large for a char.
  EXPECT_EQ(Cp1251Of("Участок №2"), "\xD3\xF7\xE0\xF1\xF2\xEE\xEA \xB9\x32");
  EXPECT_EQ(Cp1251Of(""), "");
  // A character without a Windows-1251 code gives no text at all, not a '?' in its place; the last
  // check shows that a real question mark passes unchanged.
  EXPECT_EQ(Cp1251Of("a\u2713"), std::nullopt);
  EXPECT_EQ(Cp1251Of("\xD0"), std::nullopt) << "a sequence cut short";
  EXPECT_EQ(Cp1251Of("?"), "?");
}

}  // namespace
}  // namespace demo

// The platform's standard text-to-number conversions, as the add-on's windows read the numbers
// typed into their edit boxes. Texts are Windows-1251; every character that matters to a number
// is ASCII, so a byte outside ASCII is simply not part of one.
//
// Both conversions are independent of the C locale of the process: only the decimal separator
// below changes what StrToFloat accepts.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The decimal separator that StrToFloat accepts. On Windows it is the first character of the
// user's locale's (GetLocaleInfoW, LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), read once on first
// use; a locale whose separator is empty or has no Windows-1251 form gives '.'. In the native
// build it is '.'. Meant for the user-interface thread only, like everything else here.
char DecimalSeparator();

// Pins the separator until ResetDecimalSeparator; used by tests, and by nothing else. A digit,
// a sign, 'E', 'e' or a blank as separator leaves StrToFloat's grammar ambiguous: don't.
void SetDecimalSeparator(char separator);

// Forgets a pinned separator: the next use reads the user's locale again.
void ResetDecimalSeparator();

// The text as a double, or EConvertError "'%s' is not a valid floating point value" with %s the
// text exactly as given. The whole text must be, in this order:
//   - blanks (' ' only; a tab or any other control character is an error),
//   - an optional sign, '+' or '-', directly before the number,
//   - digits with at most one DecimalSeparator(), at least one digit on either side of it:
//     "1", "1.", ".5" and "1.5" are numbers, "." is not; the separator of the other kind
//     ("1,5" while the separator is '.') and group separators are errors,
//   - an optional exponent: 'E' or 'e', an optional sign, at least one digit ("1e" is an error),
//   - blanks.
// So a lone sign, a blank text and the empty text are errors. The value is the decimal number
// rounded to the nearest double (ties to even). A value that rounds to a denormal is that
// denormal; one too small even for that is 0, with the text's sign ("-1e-400" is -0.0). A value
// beyond the largest double, and any spelling of an infinity or a NaN ("inf", "nan"), is an
// error: the result is always finite.
double StrToFloat(std::string_view text);

// The text as a decimal signed 32-bit integer, or EConvertError "'%s' is not a valid integer
// value" with %s the text exactly as given. The whole text must be an optional '-' followed by
// at least one digit, leading zeros allowed ("007", "-0"), within -2147483648 to 2147483647.
// Everything else is an error: blanks anywhere, a '+', a lone '-', a second sign, a minus after a
// digit, and any other character.
std::int32_t StrToInt(std::string_view text);

}  // namespace platform

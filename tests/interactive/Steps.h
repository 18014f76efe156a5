// What every scenario of the window driver does around its steps.
#pragma once

#include <functional>
#include <string>

namespace driver {

// Runs one named step: prints its name and, when it ends, its time; a failure is printed with
// the step's name and a picture of the whole screen saved into `outputFolder`, then passed on.
void RunStep(const std::string& name, const std::wstring& outputFolder, const std::function<void()>& body);

// The user's decimal separator, as the program's windows read numbers.
std::wstring UserDecimalSeparator();

}  // namespace driver

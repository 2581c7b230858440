// Opening a URL in a web browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// The candidate commands, in the order Open tries them.
std::vector<std::vector<std::string>> Commands();

// Starts the first candidate that runs for 3 seconds or exits successfully with url.
bool Open(std::string_view url);

} // namespace browser

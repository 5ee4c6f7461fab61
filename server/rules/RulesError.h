#pragma once
// A rules file that cannot be used: the message names the place ("rules./Player/$uid/.write")
// and the fault.

#include <stdexcept>
#include <string>

namespace server::rules {

class RulesError : public std::runtime_error {
public:
    explicit RulesError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace server::rules

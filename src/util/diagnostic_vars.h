#pragma once
// The process-wide table of published diagnostic variables, served as one
// JSON object. Variables are published at start-up and never removed; each
// renders its current value as JSON text on demand. Safe for concurrent use.

#include <functional>
#include <string>

namespace nimbo {

using VarRenderer = std::function<std::string()>;

// Aborts when the name is already published.
void PublishVar(std::string name, VarRenderer render);

// "{\n" then one `"name": value` per variable in sorted name order,
// separated by ",\n", then "\n}\n".
std::string RenderVars();

}  // namespace nimbo

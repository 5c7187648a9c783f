/*
 * Gives six command numbers an operation that logs its number, such as "cmd 201".
 */
#include "tool_operations.h"

#include "../shell/front_app.h"
#include <string>

namespace qf {

void RegisterToolOperations(FrontApp& front) {
  for (int c : {201, 202, 211, 251, 1003, 204}) front.SetOperation(c, [&front, c] { front.State().Log.AddMessage("cmd " + std::to_string(c)); front.ShowEndOfMessages(); });
}

}  // namespace qf

// The host's commands: one finished, upper-cased line in, one answer out.
#pragma once

void commands_run(char *line);
// The answer to a line that could not be taken (too long).
void commands_refuse(void);

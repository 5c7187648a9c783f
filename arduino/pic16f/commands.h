// The host's commands: one finished, upper-cased line in, one answer out.
#pragma once

void commands_run(char *line);

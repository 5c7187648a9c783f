// A core header on system headers: the layer check refuses each by its full name.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

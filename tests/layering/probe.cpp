// Built against one library's include roots to show which headers that library can reach.
#include PROBE_HEADER

/*
 * Pack, List and Extract ignore their arguments and return 2 straight away.
 */
#include "tools/core/tool.h"
namespace ludora::tool {
int Pack(const Args&) { return 2; }
int List(const Args&) { return 2; }
int Extract(const Args&) { return 2; }
}

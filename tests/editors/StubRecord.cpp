// The record the stub dialog library reports into; found by name, so the
// program exports its symbols.
#include "StubRecord.h"

extern "C" {
__attribute__((visibility("default"))) TStubRecord QorStubRecord = {};
}

// Bytes written over a file of drive C: through its safe replacement (machine.h's
// create, write, close), as an undo puts a file back.
#pragma once
#include <cstdint>
#include <string>

// 0 or the DOS error; on an error the pending replacement is abandoned (abandon), so
// that the file stays as it was. unchanged (may be null), asked once the replacement
// has begun: whether the file is still the one read, else it is refused (error 5).
uint16_t RewriteThroughDrive(const char* dos, const std::string& bytes, void (*abandon)(), bool (*unchanged)());

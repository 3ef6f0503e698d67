#include "sync/mutex.hpp"

namespace vantle {

mutex::mutex() { InitializeCriticalSection(&section_); }
mutex::~mutex() { DeleteCriticalSection(&section_); }
void mutex::lock() { EnterCriticalSection(&section_); }
void mutex::unlock() { LeaveCriticalSection(&section_); }

}  // namespace vantle

// Started by the harness case crash_in_a_started_program: a program of no
// test's, without our entry point, that writes through a null pointer, so
// that only Wine reports the fault.
int main() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;  // NOLINT(clang-analyzer-core.NullDereference): the crash is what this program is for
    return 0;
}

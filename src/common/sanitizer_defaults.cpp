// Built into every executable of the sanitizer build (tests, fuzz harnesses, orvalis-cli).
//
// fontconfig keeps process-wide caches (font sets, the patterns pango asks it to match) that
// it never frees; LeakSanitizer reports them at exit although nothing grows. Only allocations
// made inside fontconfig are exempt: a cairo surface or pango layout that Orvalis's own code
// forgets to release is still reported.

extern "C" {

const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// No summary of the suppressed reports: tests compare what orvalis-cli prints.
const char* __lsan_default_options() { return "print_suppressions=0"; }

// Undefined behaviour and leaks fail the program; stacks are printed in full.
const char* __asan_default_options() { return "detect_leaks=1:strict_string_checks=1"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

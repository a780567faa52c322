# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: how the sanitizer tree's programs report.
# strict_string_checks stays off: libxkbcommon reads past a string's end on purpose.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:${ASAN_OPTIONS_EXTRA:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks of system libraries at exit are listed in lsan-system.supp; use_tls=0 keeps thread-local
# blocks of those libraries from hiding real leaks behind them.
export LSAN_OPTIONS="use_tls=0:suppressions=$PWD/scripts/lsan-system.supp"
export QT_QPA_PLATFORM=offscreen

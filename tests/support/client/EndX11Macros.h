// Included last by a test source that includes X11's headers: undefines their
// macros named like plain words, so that they do not reach the sources compiled
// after it in the same unity unit. No include guard: every such source needs it.
#undef Always
#undef Below
#undef Bool
#undef False
#undef None
#undef Status
#undef Success
#undef True

#pragma once

class MThreadPool;

/// The process-wide pool that compiles large resource libraries, started on first use with
/// the default worker count.
MThreadPool& CompileThreadPool();

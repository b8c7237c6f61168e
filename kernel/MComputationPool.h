#pragma once

class MThreadPool;

/// The first thread pool of MGlobals, which takes the system's computations (packages,
/// pictures); started with its default worker count when it has no workers yet.
MThreadPool& MComputationPool();

// The libraries' precompiled header is made for this otherwise empty target and reused by each
// library (see ts_library).

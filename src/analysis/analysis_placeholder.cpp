// PROCAR reading and analysis.

// K-path generator and KPOINTS writer.

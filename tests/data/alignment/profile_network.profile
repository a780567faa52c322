# A sewer trench with two manholes, a double section and trench templates, one section
# without a template and one without its pipe level.
axis FOGNA1 2
layer TERRENO 1
layer SCORRIMENTO 1
section P1 0 - 101.20 99.35
manhole 1.2 101.20 99.35 POZZETTO A
trench 99.00 0.30 99.35
section S2 20 - 101.00 99.25
trench 98.90 0.30 99.25
section S3 20.00001 - 101.00 99.25
trench 98.90 0.30 99.25
section S4 40 - 100.80 99.15
trench 98.80 0.30 99.15
section P2 60 - 100.50 99.05
manhole 1.2 100.50 98.90 POZZETTO B
trench 98.70 0.30 99.05
section S6 80 - 100.40 *
section S7 100 - 100.20 98.85
trench 98.50 0.30 98.85
vertex 1 0 99.35 0 TRATTO1
vertex 1 60 99.05 0 TRATTO2
vertex 1 100 98.85 0 -

# A road axis with two design layers, a vertical curve, crossfall nodes, a viaduct of three
# piers, a terrain profile and levels rising enough to shift the datum.
axis ASSE1 1
set RIGASUPP@ NOTE DI PROGETTO
layer TERRENO 1
layer PROGETTO 1
layer BONIFICA 1
section S1 0 - 100.00 100.50 99.80
section S2 100 - 101.20 101.30 100.90
section S3 200 SPALLA 100.50 102.80 *
pier 100.5 102.8
section S4 250 - 100.20 103.55 *
pier 100.2 103.55
section S5 300 - 101.00 104.30 *
pier 101.0 104.30
section S6 400 - 108.50 106.80 108.20
section S7 500 - 112.60 110.20 112.30
section S8 600 - 115.10 113.00 114.90
vertex 1 0 100.50 0 INIZIO
vertex 1 300 104.30 3000 -
vertex 1 600 113.00 0 FINE
vertex 2 0 99.80 0 -
vertex 2 600 114.90 0 -
node 0 -0.025 -0.025
node 150 -0.025 0.025
node 250 0.025 0.025
node 600 0.025 0.025
straight 120
arc 200 500
straight 280
terrain TERRENO 1 0 99.5 150 102 320 105 600 114.6

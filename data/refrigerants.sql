-- SPDX-License-Identifier: GPL-3.0-or-later
-- Refrigerant facts shipped beside the program as Refrigerants.db3.
-- Compositions are mass per cent. GWP: 100-year global warming potential per the
-- fourth, fifth and sixth assessment reports, as the report prints them ("<1" stays "<1"),
-- empty where a report gives no figure. A blend's value is the mass-weighted sum of its
-- components' values, rounded half up from the exact sum; a component printed as "<1"
-- counts as 1 in that sum.
BEGIN;
CREATE TABLE Refrigerants(
  Refrigerant TEXT PRIMARY KEY COLLATE NOCASE,
  PopularName TEXT, Flammable TEXT, Type TEXT, SafetyClass TEXT, Composition TEXT,
  Formula TEXT, ChemicalName TEXT, CAS TEXT, GWP_AR4 TEXT, GWP_AR5 TEXT, GWP_AR6 TEXT);
INSERT INTO Refrigerants VALUES
  ('R22', '', 'Non-flammable', 'HCFC', 'A1', '', 'CHClF2', 'Chlorodifluoromethane', '75-45-6', '1810', '1760', '1960'),
  ('R23', '', 'Non-flammable', 'HFC', 'A1', '', 'CHF3', 'Trifluoromethane', '75-46-7', '14800', '12400', '14600'),
  ('R32', '', 'Mildly flammable', 'HFC', 'A2L', '', 'CH2F2', 'Difluoromethane', '75-10-5', '675', '677', '771'),
  ('R125', '', 'Non-flammable', 'HFC', 'A1', '', 'CHF2CF3', 'Pentafluoroethane', '354-33-6', '3500', '3170', '3740'),
  ('R134a', '', 'Non-flammable', 'HFC', 'A1', '', 'CH2FCF3', '1,1,1,2-Tetrafluoroethane', '811-97-2', '1430', '1300', '1530'),
  ('R143a', '', 'Mildly flammable', 'HFC', 'A2L', '', 'CH3CF3', '1,1,1-Trifluoroethane', '420-46-2', '4470', '4800', '5810'),
  ('R152a', '', 'Flammable', 'HFC', 'A2', '', 'CH3CHF2', '1,1-Difluoroethane', '75-37-6', '124', '138', '164'),
  ('R227ea', '', 'Non-flammable', 'HFC', 'A1', '', 'CF3CHFCF3', '1,1,1,2,3,3,3-Heptafluoropropane', '431-89-0', '3220', '3350', '3600'),
  ('R290', 'Propane', 'Highly flammable', 'HC', 'A3', '', 'CH3CH2CH3', 'Propane', '74-98-6', '3', '3', '0.02'),
  ('R600', 'Butane', 'Highly flammable', 'HC', 'A3', '', 'CH3CH2CH2CH3', 'Butane', '106-97-8', '4', '4', '0.01'),
  ('R600a', 'Isobutane', 'Highly flammable', 'HC', 'A3', '', 'CH(CH3)3', '2-Methylpropane', '75-28-5', '3', '3', '0'),
  ('R717', 'Ammonia', 'Mildly flammable', 'Natural', 'B2L', '', 'NH3', 'Ammonia', '7664-41-7', '0', '0', '0'),
  ('R718', 'Water', 'Non-flammable', 'Natural', 'A1', '', 'H2O', 'Water', '7732-18-5', '0', '0', '0'),
  ('R744', 'CO2', 'Non-flammable', 'Natural', 'A1', '', 'CO2', 'Carbon dioxide', '124-38-9', '1', '1', '1'),
  ('R1233zd(E)', '', 'Non-flammable', 'HCFO', 'A1', '', 'CF3CH=CHCl', 'trans-1-Chloro-3,3,3-trifluoropropene', '102687-65-0', '1', '1', '3.88'),
  ('R1234yf', '', 'Mildly flammable', 'HFO', 'A2L', '', 'CF3CF=CH2', '2,3,3,3-Tetrafluoropropene', '754-12-1', '4', '<1', '0.5'),
  ('R1234ze(E)', '', 'Mildly flammable', 'HFO', 'A2L', '', 'CF3CH=CHF', 'trans-1,3,3,3-Tetrafluoropropene', '29118-24-9', '7', '<1', '1.37'),
  ('R1234ze(Z)', '', 'Mildly flammable', 'HFO', 'A2L', '', 'CF3CH=CHF', 'cis-1,3,3,3-Tetrafluoropropene', '29118-25-0', '', '<1', '0.315'),
  ('R1270', 'Propylene', 'Highly flammable', 'HC', 'A3', '', 'CH3CH=CH2', 'Propene', '115-07-1', '2', '2', '0'),
  ('R404A', '', 'Non-flammable', 'HFC', 'A1', 'R125/R143a/R134a (44/52/4)', '', '', '', '3922', '3943', '4728'),
  ('R407A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R134a (20/40/40)', '', '', '', '2107', '1923', '2262'),
  ('R407C', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R134a (23/25/52)', '', '', '', '1774', '1624', '1908'),
  ('R407F', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R134a (30/30/40)', '', '', '', '1825', '1674', '1965'),
  ('R407H', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R134a (32.5/15/52.5)', '', '', '', '1495', '1378', '1615'),
  ('R410A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125 (50/50)', '', '', '', '2088', '1924', '2256'),
  ('R417A', '', 'Non-flammable', 'HFC', 'A1', 'R125/R134a/R600 (46.6/50/3.4)', '', '', '', '2346', '2127', '2508'),
  ('R422A', '', 'Non-flammable', 'HFC', 'A1', 'R125/R134a/R600a (85.1/11.5/3.4)', '', '', '', '3143', '2847', '3359'),
  ('R422D', '', 'Non-flammable', 'HFC', 'A1', 'R125/R134a/R600a (65.1/31.5/3.4)', '', '', '', '2729', '2473', '2917'),
  ('R427A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R143a/R134a (15/25/10/50)', '', '', '', '2138', '2024', '2397'),
  ('R437A', '', 'Non-flammable', 'HFC', 'A1', 'R125/R134a/R600/R601 (19.5/78.5/1.4/0.6)', '', '', '', '1805', '1639', '1930'),
  ('R438A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R134a/R600/R601a (8.5/45/44.2/1.7/0.6)', '', '', '', '2265', '2059', '2425'),
  ('R448A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R1234yf/R134a/R1234ze(E) (26/26/20/21/7)', '', '', '', '1387', '1273', '1494'),
  ('R449A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R1234yf/R134a (24.3/24.7/25.3/25.7)', '', '', '', '1397', '1282', '1504'),
  ('R449B', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R1234yf/R134a (25.2/24.3/23.2/27.3)', '', '', '', '1412', '1296', '1521'),
  ('R450A', '', 'Non-flammable', 'HFO', 'A1', 'R134a/R1234ze(E) (42/58)', '', '', '', '605', '547', '643'),
  ('R452A', '', 'Non-flammable', 'HFC', 'A1', 'R32/R125/R1234yf (11/59/30)', '', '', '', '2140', '1945', '2292'),
  ('R452B', '', 'Mildly flammable', 'HFC', 'A2L', 'R32/R125/R1234yf (67/7/26)', '', '', '', '698', '676', '779'),
  ('R454A', '', 'Mildly flammable', 'HFO', 'A2L', 'R32/R1234yf (35/65)', '', '', '', '239', '238', '270'),
  ('R454B', '', 'Mildly flammable', 'HFC', 'A2L', 'R32/R1234yf (68.9/31.1)', '', '', '', '466', '467', '531'),
  ('R454C', '', 'Mildly flammable', 'HFO', 'A2L', 'R32/R1234yf (21.5/78.5)', '', '', '', '148', '146', '166'),
  ('R455A', '', 'Mildly flammable', 'HFO', 'A2L', 'R744/R32/R1234yf (3/21.5/75.5)', '', '', '', '148', '146', '166'),
  ('R507A', '', 'Non-flammable', 'HFC', 'A1', 'R125/R143a (50/50)', '', '', '', '3985', '3985', '4775'),
  ('R513A', '', 'Non-flammable', 'HFO', 'A1', 'R1234yf/R134a (56/44)', '', '', '', '631', '573', '673'),
  ('R515B', '', 'Non-flammable', 'HFO', 'A1', 'R1234ze(E)/R227ea (91.1/8.9)', '', '', '', '293', '299', '322'),
  ('R516A', '', 'Mildly flammable', 'HFO', 'A2L', 'R1234yf/R152a/R134a (77.5/14/8.5)', '', '', '', '142', '131', '153');
COMMIT;

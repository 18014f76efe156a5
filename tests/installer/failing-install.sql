-- The package of tests/installer/package.sh whose install fails on its way, once the older
-- product's removal would have run and before the library is written: an upgrade that fails.
-- Run by BuildPackage.cmake after objops-tables.sql, one statement a line.
INSERT INTO `CustomAction` (`Action`, `Type`, `Target`) VALUES ('FailOnPurpose', 19, 'This package fails on purpose.')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('FailOnPurpose', 'NOT Installed', 3900)

-- What wixl does not write, put into the package after it, one statement a line, by
-- BuildPackage.cmake with msibuild, once the database's code page is 1251: @NAME@ is
-- replaced by BuildPackage.cmake, a line that starts with "--" is a comment.
--
-- The add-on's caption, in Windows-1251 as the DLL writes it, where wixl got a stand-in.
UPDATE `Registry` SET `Value` = '@CAPTION@' WHERE `Value` = '@CAPTION_STAND_IN@'
-- The library's version and language, those of its version resource (0x0409); a versioned
-- file is compared by its version, so it has no hash.
UPDATE `File` SET `Version` = '@FILE_VERSION@', `Language` = '1033' WHERE `File` = 'objops.dll'
DELETE FROM `MsiFileHash` WHERE `File_` = 'objops.dll'
-- One of the four alternatives of the host's list is installed: the AddOns key or the
-- AppliedAddOns\<APPLIEDID> key, active unless ACTIVE is "0".
UPDATE `Component` SET `Condition` = 'NOT APPLIEDID AND ACTIVE <> "0"' WHERE `Component` = 'AddOnActive'
UPDATE `Component` SET `Condition` = 'NOT APPLIEDID AND ACTIVE = "0"' WHERE `Component` = 'AddOnInactive'
UPDATE `Component` SET `Condition` = 'APPLIEDID AND ACTIVE <> "0"' WHERE `Component` = 'AppliedAddOnActive'
UPDATE `Component` SET `Condition` = 'APPLIEDID AND ACTIVE = "0"' WHERE `Component` = 'AppliedAddOnInactive'
-- The two public properties reach the installation's server side, as the upgrade's do.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;APPLIEDID;ACTIVE' WHERE `Property` = 'SecureCustomProperties'
-- A major upgrade removes the older product before it installs anything (wixl schedules the
-- removal after InstallFinalize): right after InstallValidate.
UPDATE `InstallExecuteSequence` SET `Sequence` = 1401 WHERE `Action` = 'RemoveExistingProducts'

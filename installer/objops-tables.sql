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
-- The host's list: the AddOns key, or the AppliedAddOns\<APPLIEDID> key.
UPDATE `Component` SET `Condition` = 'NOT APPLIEDID' WHERE `Component` = 'AddOnEntry'
UPDATE `Component` SET `Condition` = 'APPLIEDID' WHERE `Component` = 'AppliedAddOnEntry'
-- The public properties reach the installation's server side, as the upgrade's do.
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;APPLIEDID;ACTIVE;INSTALLFOLDER' WHERE `Property` = 'SecureCustomProperties'
-- A major upgrade removes the older product once the newer one is installed, so that a failed
-- install leaves the older one as it was, with no rollback needed: right after InstallExecute,
-- which wixl does not schedule, and which runs here once the files and keys are written, before
-- the newer product is registered and published. (Removing the older product after that, under
-- Wine, also drops the upgrade code's record of the newer one.)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('InstallExecute', 6050)
UPDATE `InstallExecuteSequence` SET `Sequence` = 6060 WHERE `Action` = 'RemoveExistingProducts'

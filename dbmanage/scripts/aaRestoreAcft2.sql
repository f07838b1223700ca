-- ScriptID: aaRestoreAcft2
-- Name: Restore an aircraft: drop the copies
-- Param: TargetAcft1=S
-- Param: TargetAcft2=S
-- Param: TargetAcft3=S
-- Param: TargetAcft4=S
-- Param: TargetAcft5=S
-- Param: TargetAcft6=S
-- Param: TargetAcft7=S
--
-- Restoring an aircraft, second half (after aaRestoreAcft1, in the same transaction): the rows
-- that are back in the working tables leave the archive tables.

DELETE FROM ArcAcftLog WHERE "Acft_No" = :TargetAcft1
  AND "ALog_No" IN (SELECT "ALog_No" FROM AcftLog WHERE "Acft_No" = :TargetAcft1);

DELETE FROM ArcACFTMAINT WHERE "Acft_No" = :TargetAcft2
  AND "Rec_No" IN (SELECT "Rec_No" FROM ACFTMAINT WHERE "Acft_No" = :TargetAcft2);

DELETE FROM ArcSquawk WHERE "Acft_No" = :TargetAcft3
  AND "Rec_No" IN (SELECT "Rec_No" FROM Squawk WHERE "Acft_No" = :TargetAcft3);

DELETE FROM ArcDMICO WHERE "Acft_No" = :TargetAcft4
  AND "Rec_No" IN (SELECT "Rec_No" FROM DMICO WHERE "Acft_No" = :TargetAcft4);

DELETE FROM ArcACFTCOMP WHERE "Acft_No" = :TargetAcft5
  AND "Rec_No" IN (SELECT "Rec_No" FROM ACFTCOMP WHERE "Acft_No" = :TargetAcft5);

DELETE FROM ArcACFTCRPT WHERE "Acft_No" = :TargetAcft6
  AND "Rec_No" IN (SELECT "Rec_No" FROM ACFTCRPT WHERE "Acft_No" = :TargetAcft6);

DELETE FROM ArcWorkCard WHERE "Acft_No" = :TargetAcft7
  AND "Rec_No" IN (SELECT "Rec_No" FROM WorkCard WHERE "Acft_No" = :TargetAcft7);

DELETE FROM ArcWCPartChange WHERE "Acft_No" = :TargetAcft7
  AND "Rec_No" IN (SELECT "Rec_No" FROM WCPartChange WHERE "Acft_No" = :TargetAcft7);

-- ScriptID: aaArchiveAcft2
-- Name: Archive an aircraft: remove its records
-- Param: TargetAcft1=S
-- Param: TargetAcft2=S
-- Param: TargetAcft3=S
-- Param: TargetAcft4=S
-- Param: TargetAcft5=S
-- Param: TargetAcft6=S
-- Param: TargetAcft7=S
--
-- Archiving an aircraft, second half (after aaArchiveAcft1, in the same transaction): the rows
-- copied into the archive tables leave the working tables. Every target is the aircraft's
-- Acft_No; only rows whose key reached the archive are removed.

DELETE FROM AcftLog WHERE "Acft_No" = :TargetAcft1
  AND "ALog_No" IN (SELECT "ALog_No" FROM ArcAcftLog WHERE "Acft_No" = :TargetAcft1);

DELETE FROM ACFTMAINT WHERE "Acft_No" = :TargetAcft2
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcACFTMAINT WHERE "Acft_No" = :TargetAcft2);

DELETE FROM Squawk WHERE "Acft_No" = :TargetAcft3
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcSquawk WHERE "Acft_No" = :TargetAcft3);

DELETE FROM DMICO WHERE "Acft_No" = :TargetAcft4
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcDMICO WHERE "Acft_No" = :TargetAcft4);

DELETE FROM ACFTCOMP WHERE "Acft_No" = :TargetAcft5
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcACFTCOMP WHERE "Acft_No" = :TargetAcft5);

DELETE FROM ACFTCRPT WHERE "Acft_No" = :TargetAcft6
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcACFTCRPT WHERE "Acft_No" = :TargetAcft6);

DELETE FROM WorkCard WHERE "Acft_No" = :TargetAcft7
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcWorkCard WHERE "Acft_No" = :TargetAcft7);

DELETE FROM WCPartChange WHERE "Acft_No" = :TargetAcft7
  AND "Rec_No" IN (SELECT "Rec_No" FROM ArcWCPartChange WHERE "Acft_No" = :TargetAcft7);

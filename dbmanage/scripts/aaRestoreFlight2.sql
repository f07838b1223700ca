-- ScriptID: aaRestoreFlight2
-- Name: Restore a flight: clear the archive
-- Param: TargetRecord1=S
-- Param: TargetRecord2=S
--
-- Restoring a flight, second half (after aaRestoreFlight1, in the same transaction): the legs,
-- passengers and squawks that were copied back leave the archive tables. Both targets are the
-- flight's Log_No. Only rows that are back in the working tables are removed.
DELETE FROM ArcFltLeg WHERE "Log_No" = :TargetRecord1
  AND "Leg_No" IN (SELECT "Leg_No" FROM FltLeg WHERE "Log_No" = :TargetRecord1);

DELETE FROM ArcPassenger WHERE "Log_No" = :TargetRecord2
  AND "Passenger_No" IN (SELECT "Passenger_No" FROM Passenger WHERE "Log_No" = :TargetRecord2);

DELETE FROM ArcFltsqk WHERE "Log_No" = :TargetRecord2
  AND "SqkNo" IN (SELECT "SqkNo" FROM Fltsqk WHERE "Log_No" = :TargetRecord2);

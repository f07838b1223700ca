-- ScriptID: aaArchiveFlight2
-- Name: Archive a flight: remove its details
-- Param: TargetRecord1=S
-- Param: TargetRecord2=S
--
-- Archiving a flight, second half (after aaArchiveFlight1, in the same transaction): the legs,
-- passengers and squawks that were copied into the archive tables leave the working tables.
-- Both targets are the flight's Log_No. Only rows that reached the archive are removed, so a
-- first half that copied nothing can never make this half lose a row.
DELETE FROM FltLeg WHERE "Log_No" = :TargetRecord1
  AND "Leg_No" IN (SELECT "Leg_No" FROM ArcFltLeg WHERE "Log_No" = :TargetRecord1);

DELETE FROM Passenger WHERE "Log_No" = :TargetRecord2
  AND "Passenger_No" IN (SELECT "Passenger_No" FROM ArcPassenger WHERE "Log_No" = :TargetRecord2);

DELETE FROM Fltsqk WHERE "Log_No" = :TargetRecord2
  AND "SqkNo" IN (SELECT "SqkNo" FROM ArcFltsqk WHERE "Log_No" = :TargetRecord2);
